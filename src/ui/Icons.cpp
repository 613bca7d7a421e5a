/*
 * Turns symbol names into glyphs of an icon font and draws them. A name goes through find to its
 * code point, then becomes a one-character text that drawGlyph paints with the font from
 * Icons::font. pixmap draws at once, while icon stores the text in an engine that draws on
 * request. An unknown name logs a warning and gives an empty text, so nothing is drawn and callers
 * need no error path. The font file is loaded once, on the first use of the font.
 */
#include "ui/Icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>

namespace orvo::ui {

namespace {

// Info is the lowest level enabled by default, so the warnings below appear and debug messages do
// not.
Q_LOGGING_CATEGORY(lcUi, "orvo.ui", QtInfoMsg)

const QString materialFamily = QStringLiteral("Material Icons");

// Sorted by symbol name.
const QList<Icons::Entry> entries = {
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.down.circle", "arrow_circle_down", 0xf181},
    {"arrow.triangle.2.circlepath", "sync", 0xe627},
    {"bookmark", "bookmark", 0xe866},
    {"camera.aperture", "camera", 0xe3af},
    {"camera.metering.center.weighted", "center_focus_strong", 0xe3b4},
    {"checklist", "checklist", 0xe6b1},
    {"checkmark.circle", "check_circle_outline", 0xe92d},
    {"checkmark.circle.fill", "check_circle", 0xe86c},
    {"checkmark.seal", "verified", 0xef76},
    {"circle.dashed", "radio_button_unchecked", 0xe836},
    {"circle.fill", "circle", 0xef4a},
    {"clock", "schedule", 0xe8b5},
    {"clock.arrow.circlepath", "history", 0xe889},
    {"dot.radiowaves.left.and.right", "sensors", 0xe51e},
    {"exclamationmark.shield", "gpp_maybe", 0xf014},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"eye", "visibility", 0xe8f4},
    {"film", "movie", 0xe02c},
    {"film.stack", "video_library", 0xe04a},
    {"film.stack.fill", "video_library", 0xe04a},
    {"folder.fill", "folder", 0xe2c7},
    {"hand.tap.fill", "touch_app", 0xe913},
    {"info.circle", "info_outline", 0xe88f},
    {"iphone.gen3.radiowaves.left.and.right", "phonelink_ring", 0xe0dd},
    {"link", "link", 0xe157},
    {"list.bullet.rectangle", "list_alt", 0xe0ee},
    {"lock.fill", "lock", 0xe897},
    {"lock.shield", "security", 0xe32a},
    {"lock.shield.fill", "verified_user", 0xe8e8},
    {"pencil", "edit", 0xe3c9},
    {"person.crop.rectangle", "account_box", 0xe851},
    {"plus", "add", 0xe145},
    {"rectangle.dashed", "crop_free", 0xe3c2},
    {"rectangle.grid.2x2", "grid_view", 0xe9b0},
    {"rectangle.inset.filled.and.person.filled", "co_present", 0xeaf0},
    {"slider.horizontal.3", "tune", 0xe429},
    {"speaker.slash", "volume_off", 0xe04f},
    {"square.and.arrow.down", "save_alt", 0xe171},
    {"square.grid.2x2", "dashboard", 0xe871},
    {"timeline.selection", "view_timeline", 0xeb85},
    {"tray", "inbox", 0xe156},
    {"video.badge.plus", "video_call", 0xe070},
    {"video.fill", "videocam", 0xe04b},
    {"video.slash", "videocam_off", 0xe04c},
    {"viewfinder", "center_focus_weak", 0xe3b5},
    {"wand.and.stars", "auto_fix_high", 0xe663},
    {"waveform", "graphic_eq", 0xe1b8},
    {"waveform.path.ecg", "monitor_heart", 0xeaa2},
    {"waveform.slash", "mic_off", 0xe02b},
    {"wifi", "wifi", 0xe63e},
    {"wifi.exclamationmark", "signal_wifi_statusbar_connected_no_internet_4", 0xf066},
};

// Searches linearly, so the lookup does not depend on the table's order. The returned pointer
// stays valid because the table is constant and lives as long as the program.
const Icons::Entry* find(QStringView symbolName)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
        [&](const Icons::Entry& entry) { return symbolName == QLatin1String(entry.symbolName); });
    if (it == entries.end()) {
        // An empty name is a view that shows no symbol yet, not a missing glyph.
        if (!symbolName.isEmpty())
            qCWarning(lcUi) << "no glyph for the symbol" << symbolName;
        return nullptr;
    }
    return &*it;
}

// The static's initialiser runs once, on the first call, which needs a running QGuiApplication.
// Its result is kept even on failure: the warning appears once, and later calls go on using the
// plain family name, which works only if the system knows that font.
QString loadedFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(Icons::fontFilePath());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcUi) << "could not load the icon font" << Icons::fontFilePath();
            return materialFamily;
        }
        // The family name comes from the file itself, since QFont finds a loaded font by that
        // name.
        return families.first();
    }();
    return family;
}

void drawGlyph(QPainter& painter, const QRectF& rect, const QString& glyph, const QColor& color)
{
    // The shorter side sets the glyph size: a 24 by 16 rectangle gives 16 pixels. The lower bound
    // of 1 covers empty rectangles.
    const int size = std::max(1, static_cast<int>(std::min(rect.width(), rect.height())));
    // Saving and restoring keeps the caller's font, pen and render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Icons::font(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyph);
    painter.restore();
}

// Keeps the glyph as text, not as an image, so each requested size is drawn afresh from the font
// outline. The colour is fixed at creation; a palette change needs a new icon.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString glyph, QColor color) : m_glyph(std::move(glyph)), m_color(color) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // Scales the existing alpha instead of replacing it: 1.0 becomes 0.4 and 0.5 becomes 0.2.
        // The other modes use the full colour.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        drawGlyph(*painter, rect, m_glyph, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap result(size);
        // A new pixmap's content is undefined, so it is cleared before the glyph goes on top.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    // QIcon calls this when it needs its own copy of a shared engine.
    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    QString m_glyph;
    QColor m_color;
};

} // namespace

const QList<Icons::Entry>& Icons::table()
{
    return entries;
}

// Scans the table itself instead of calling find, so asking about an unknown name logs no warning.
bool Icons::contains(QStringView symbolName)
{
    return std::any_of(entries.begin(), entries.end(),
        [&](const Entry& entry) { return symbolName == QLatin1String(entry.symbolName); });
}

std::optional<char32_t> Icons::codepoint(QStringView symbolName)
{
    if (const Entry* entry = find(symbolName))
        return entry->codepoint;
    return std::nullopt;
}

QString Icons::glyph(QStringView symbolName)
{
    const auto point = codepoint(symbolName);
    if (!point)
        return QString();
    const char32_t text[] = {*point};
    // The array has no terminating zero, so the length of 1 must be given.
    return QString::fromUcs4(text, 1);
}

QString Icons::fontFilePath()
{
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

QFont Icons::font(int pixelSize)
{
    QFont font(loadedFamily());
    // Qt rejects pixel sizes of zero or less, hence the lower bound.
    font.setPixelSize(std::max(1, pixelSize));
    // Without this flag Qt may take a missing glyph from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPixmap Icons::pixmap(QStringView symbolName, int pixelSize, const QColor& color, double devicePixelRatio)
{
    // The side is in device pixels, rounded down: 24 at a ratio of 1.5 gives 36, and 15 at 1.25
    // gives 18.
    const int side = std::max(1, static_cast<int>(pixelSize * devicePixelRatio));
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        drawGlyph(painter, QRectF(0, 0, side, side), glyph(symbolName), color);
    }
    // Set only after painting has ended. A ratio set earlier would scale the painter too, and the
    // glyph would overrun the square.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon Icons::icon(QStringView symbolName, const QColor& color)
{
    // QIcon takes ownership of the engine. The name is looked up here, once, so an unknown one
    // warns now and not at each paint; the icon is then blank but not null.
    return QIcon(new GlyphIconEngine(glyph(symbolName), color));
}

} // namespace orvo::ui
