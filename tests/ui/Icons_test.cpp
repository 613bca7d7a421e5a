/*
 * Checks the icon table against the installed font and against the codepoint list shipped with
 * that font, so the expected values come from a source independent of the table. Each entry is
 * followed from its symbol name through lookup to the glyph string. Other tests cover names that
 * must not resolve and the colours of drawn pixels.
 */
#include "ui/Icons.h"

#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace orvo::ui {
namespace {

// The icon font package ships its glyph names and codepoints beside the font.
QHash<QString, char32_t> installedCodepoints()
{
    QFile file(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    QHash<QString, char32_t> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // A line such as "some_name": e123, yields some_name and 0xe123; lines of another shape are
    // skipped. A file that cannot be opened gives an empty hash, which the caller reports as a
    // missing list.
    static const QRegularExpression entry(QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),?\\s*$"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto match = entry.match(QString::fromUtf8(line));
        if (match.hasMatch())
            result.insert(match.captured(1), match.captured(2).toUInt(nullptr, 16));
    }
    return result;
}

TEST(Icons, EveryGlyphIsInTheInstalledFontUnderItsMaterialName)
{
    QRawFont font(Icons::fontFilePath(), 24);
    ASSERT_TRUE(font.isValid()) << "icon font missing: " << Icons::fontFilePath().toStdString();
    const QHash<QString, char32_t> codepoints = installedCodepoints();
    ASSERT_FALSE(codepoints.isEmpty()) << "the icon font's codepoint list is missing";

    QSet<QString> seen;
    for (const Icons::Entry& entry : Icons::table()) {
        const QString name = QString::fromLatin1(entry.symbolName);
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen.insert(name);
        EXPECT_TRUE(font.supportsCharacter(entry.codepoint));
        // The glyph must be the one its name says, not just any glyph.
        EXPECT_EQ(codepoints.value(QString::fromLatin1(entry.materialName)), entry.codepoint);
        EXPECT_EQ(Icons::codepoint(name), entry.codepoint);
        // Counted in code points, because a character above U+FFFF takes two UTF-16 units in a
        // QString. The assertion also guards front() below, which needs a non-empty list.
        ASSERT_EQ(Icons::glyph(name).toUcs4().size(), 1);
        EXPECT_EQ(Icons::glyph(name).toUcs4().front(), entry.codepoint);
    }
}

TEST(Icons, UnknownNamesHaveNoGlyph)
{
    // Near misses, such as a missing suffix, a capital letter or a trailing space, show that
    // lookup is exact.
    for (const char* name : {"", "lock", "Lock.fill", "lock.fill "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Icons::contains(QString::fromLatin1(name)));
        EXPECT_EQ(Icons::codepoint(QString::fromLatin1(name)), std::nullopt);
        EXPECT_TRUE(Icons::glyph(QString::fromLatin1(name)).isEmpty());
    }
}

TEST(Icons, GlyphsDrawInTheWantedColour)
{
    const QImage image = Icons::pixmap(u"circle.fill", 32, QColor(255, 0, 0)).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    // The filled circle covers the centre and leaves the corners clear.
    EXPECT_EQ(image.pixelColor(16, 16), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    const QIcon icon = Icons::icon(u"circle.fill", QColor(0, 0, 255));
    const QImage normal = icon.pixmap(QSize(20, 20)).toImage();
    const QImage disabled = icon.pixmap(QSize(20, 20), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(0, 0, 255));
    // Only some fading is required of the disabled state; its exact strength is left open.
    EXPECT_LT(disabled.pixelColor(10, 10).alpha(), 255);
}

} // namespace
} // namespace orvo::ui
