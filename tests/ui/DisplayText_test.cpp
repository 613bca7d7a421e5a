/*
 * Checks that text reaching labels, tool tips, cards and combo boxes is shown harmlessly and
 * within its space. The string helpers are compared with exact results, while the widgets are
 * measured without being shown, through their size hints, computed lines and elided text. Widths
 * and heights come from the font metrics of the machine running the tests, so widget checks use
 * bounds, an ellipsis or the label's own line spacing instead of fixed strings.
 */
#include "ui/DisplayText.h"
#include "ui/ElidingComboBox.h"
#include "ui/LineLimitedLabel.h"
#include "ui/MetricCard.h"
#include "ui/TextStyle.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace orvo::ui {
namespace {

TEST(DisplayText, OneLinePlacesShowEveryControlCharacterAsASpace)
{
    struct Case {
        QString text;
        QString shown;
    };
    // Replacement is one for one and runs are not collapsed: "\r\n" becomes two spaces, and the
    // bell before " and" leaves two as well. A trailing separator also stays, as a trailing space.
    const Case cases[] = {
        {QStringLiteral("Harbour"), QStringLiteral("Harbour")},
        {QStringLiteral("Night\nshoot"), QStringLiteral("Night shoot")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {QStringLiteral("tab\there"), QStringLiteral("tab here")},
        {QStringLiteral("bell\u0007 and nul") + QChar(0) + QStringLiteral("end"), QStringLiteral("bell  and nul end")},
        {QStringLiteral("line\u2028para\u2029end\u0085"), QStringLiteral("line para end ")},
        // Letters of every script and emoji stay as they are.
        {QStringLiteral("Café \u6771\u4eac \U0001F3AC"), QStringLiteral("Café \u6771\u4eac \U0001F3AC")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oneLine(c.text), c.shown) << c.text.toStdString();
}

TEST(DisplayText, WrappingNeverEndsALineInsideADottedWord)
{
    const QString note
        = QStringLiteral("Current streams remain JPEG 4/5 with 1/2 fallback. H.264 activates only after a "
                         "camera advertises it.");
    const QString joined = joinedAtDots(note);
    // Taking out every U+2060 (word joiner) must give the note back, so joining adds invisible
    // characters and changes nothing else.
    EXPECT_EQ(QString(joined).remove(QChar(0x2060)), note);
    // Only a dot with more of its word after it gets a joiner: "H.264" and "4.5" do, while "s."
    // before a space and the final "Done." do not.
    EXPECT_EQ(joinedAtDots(QStringLiteral("H.264, 4.5 s. Done.")), QStringLiteral("H.\u2060264, 4.\u20605 s. Done."));
    // At every width a line may end, none ends in "H.".
    const QFont font = textFont(TextStyle::caption);
    for (int width = 40; width < 400; width += 3) {
        LineLimitedLabel label(joined, font, Tone::secondary(), 20);
        for (const QString& line : label.linesAt(width))
            EXPECT_FALSE(line.endsWith(QStringLiteral("H."))) << width << ": " << line.toStdString();
    }
}

TEST(DisplayText, ToolTipsShowTheirTextLiterallyAndLoadNothing)
{
    const QString texts[] = {
        QStringLiteral("<img src=\"/dev/zero\">"),
        QStringLiteral("<b>bold</b> &amp; <i>x</i>"),
        QStringLiteral("Tom & Jerry's <camera>"),
        QStringLiteral("plain"),
    };
    for (const QString& text : texts) {
        // Tool tips choose between plain and rich text by this same Qt check. Even "plain" must
        // pass it, or escaped characters could appear as entities.
        const QString tip = plainToolTip(text);
        // Read as rich text, which is how Qt reads it, it says the text.
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
        QTextDocument document;
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), text);
    }
    // Empty text must stay empty, because Qt shows no tool tip for it; wrapping it in markup would
    // pop up a blank one.
    EXPECT_EQ(plainToolTip(QString()), QString());
}

TEST(MetricCard, ALongValueIsCutAndNeverWidensTheCard)
{
    // Sixty characters and a line break, far wider than the 120 pixels allowed below; value()
    // still returns the text whole, with the break as a space.
    const QString value = QStringLiteral("29.97").repeated(12) + QStringLiteral("\nfps");
    MetricCard card(QStringLiteral("TIMELINE"), value, QStringLiteral("film"));
    EXPECT_LT(card.minimumSizeHint().width(), 120);
    EXPECT_EQ(card.value(), QStringLiteral("29.97").repeated(12) + QStringLiteral(" fps"));
}

TEST(LineLimitedLabel, ALongTextTakesItsLinesAndEndsInAnEllipsis)
{
    const QString text = QStringLiteral("The phone closed the connection while the clip was verified ").repeated(6);
    for (const int lines : {1, 2, 3}) {
        LineLimitedLabel label(text, textFont(TextStyle::caption2), Tone::secondary(), lines);
        const QStringList shown = label.linesAt(240);
        // Fatal on a mismatch, since last() below needs a non-empty list.
        ASSERT_EQ(shown.size(), lines);
        EXPECT_TRUE(shown.last().endsWith(QStringLiteral("\u2026"))) << shown.last().toStdString();
        EXPECT_EQ(label.heightForWidth(240), lines * label.fontMetrics().lineSpacing());
    }
}

TEST(ElidingComboBox, TheFaceCutsALongNameWithAnEllipsisAndStaysNarrow)
{
    const QString longName = QStringLiteral("Extremely long production name of the harbour night shoot ").repeated(10);
    struct Case {
        QString item;
        QString shown; // empty: cut with an ellipsis
    };
    const Case cases[] = {
        {QStringLiteral("Harbour"), QStringLiteral("Harbour")},
        {QStringLiteral("Night\nshoot"), QStringLiteral("Night shoot")},
        {longName, QString()},
        {QStringLiteral("<b>bold</b>"), QStringLiteral("<b>bold</b>")},
    };
    for (const Case& c : cases) {
        ElidingComboBox picker;
        picker.addItem(c.item);
        // The first item added becomes the current one, so the face shows c.item, while this
        // second entry makes every case hold a long name that must not widen the minimum.
        picker.addItem(longName);
        EXPECT_LT(picker.minimumSizeHint().width(), 200);
        picker.resize(220, picker.sizeHint().height());
        const QString shown = picker.shownText();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
            // The cut text must be narrower than the whole 220-pixel box.
            EXPECT_LT(picker.fontMetrics().horizontalAdvance(shown), 220);
        } else {
            EXPECT_EQ(shown, c.shown);
        }
    }
}

} // namespace
} // namespace orvo::ui
