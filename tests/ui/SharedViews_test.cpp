/*
 * Checks the shared widgets by their geometry, text, tones and rendered pixels, under light and
 * dark palettes from the test support code. Widgets are laid out without appearing on screen,
 * either by a hidden show() or by the screenshot helper, and are then measured through their child
 * widgets. Geometry is therefore read only after one of those steps. Expected colours are derived
 * from the palette and Tone, while sizes come from each view's measures or from literal pixel
 * values.
 */
#include "support/Screenshots.h"
#include "ui/CompactEmptyState.h"
#include "ui/EmptyStateView.h"
#include "ui/Icons.h"
#include "ui/LibraryPanel.h"
#include "ui/MetricCard.h"
#include "ui/ReadinessRow.h"
#include "ui/StatusPill.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace orvo::ui {
namespace {

using test::Appearance;

QPalette lightPalette()
{
    return test::fusionPalette(Appearance::light);
}

QPalette darkPalette()
{
    return test::fusionPalette(Appearance::dark);
}

// Separates two kinds of tone: dimmed ones take the palette's text colour and lower only its
// alpha, while fixed ones ignore the palette. The opacity argument is a further factor on the
// alpha in both cases.
TEST(Tone, DimmedStylesFollowThePaletteAndOpacityMultiplies)
{
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        const QColor text = palette.color(QPalette::WindowText);
        EXPECT_EQ(Tone::primary().resolve(palette), text);
        const QColor secondary = Tone::secondary().resolve(palette);
        EXPECT_EQ(secondary.rgb(), text.rgb());
        EXPECT_NEAR(secondary.alphaF(), 0.6, 0.01);
        EXPECT_LT(Tone::tertiary().resolve(palette).alphaF(), secondary.alphaF());
        // A faded dimmed style: 7 % of the secondary colour.
        EXPECT_NEAR(Tone::secondary().resolve(palette, 0.07).alphaF(), 0.6 * 0.07, 0.01);
    }
    // Fixed colours are exact whatever the palette.
    EXPECT_EQ(Tone::green().resolve(darkPalette()), Tone::green().resolve(lightPalette()));
    // A fixed colour starts fully opaque, so its alpha is the opacity itself.
    EXPECT_NEAR(Tone::red().resolve(lightPalette(), 0.16).alphaF(), 0.16, 0.01);
    EXPECT_TRUE(isDark(darkPalette()));
    EXPECT_FALSE(isDark(lightPalette()));
}

TEST(StatusPill, SizedByItsTextAndFilledWithItsColourAtSixteenPercent)
{
    StatusPill pill(QStringLiteral("READY"), Tone::green());
    const QFontMetrics metrics(textFont(TextStyle::caption, true));
    // The capsule adds 22 pixels to the text's advance and 12 to the font's height. The metrics
    // must use the same bold caption font as the pill, or the widths would differ.
    EXPECT_EQ(pill.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("READY")) + 22, metrics.height() + 12));
    EXPECT_TRUE(pill.font().bold());
    EXPECT_EQ(pill.font().pixelSize(), pixelSize(TextStyle::caption));

    pill.setPalette(lightPalette());
    test::saveScreenshot(pill, QStringLiteral("ui-status-pill"));
    const QImage image = pill.grab().toImage();
    // Left of the text, inside the capsule: green at 16 % over the window.
    const QColor fill = image.pixelColor(5, image.height() / 2);
    const QColor window = lightPalette().color(QPalette::Window);
    const QColor green = Tone::green().resolve(lightPalette());
    // Ordinary blending over an opaque window: with a window channel of 1.0 and a green channel of
    // 0.2, the result is 0.84 + 0.032 = 0.872. The 0.02 tolerance covers rounding to 8-bit
    // channels.
    EXPECT_NEAR(fill.redF(), 0.84 * window.redF() + 0.16 * green.redF(), 0.02);
    EXPECT_NEAR(fill.greenF(), 0.84 * window.greenF() + 0.16 * green.greenF(), 0.02);
    EXPECT_NEAR(fill.blueF(), 0.84 * window.blueF() + 0.16 * green.blueF(), 0.02);

    const QSize before = pill.sizeHint();
    pill.setText(QStringLiteral("IDLE"));
    // The shorter word must shrink the hint, so the size has to follow the current text and not
    // the one given at construction.
    EXPECT_LT(pill.sizeHint().width(), before.width());
}

// Lays the view out in a host of 900 × 700 without margins, then checks that it fills the host and
// that the image and both labels form one centred column with even gaps. The view belongs to the
// caller and is handed back without a parent.
template <typename View>
void expectCentredAndFilling(View& view, const EmptyStateBase::Measures& measures)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&view);
    host.resize(900, 700);
    // Lets show() activate the layout without putting a window on the screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    // Delivers the pending layout and resize events; the geometry below is only valid after them.
    QApplication::processEvents();

    EXPECT_EQ(view.size(), host.size());
    auto* image = view.template findChild<SymbolImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sizeHint(), QSize(measures.imageSize, measures.imageSize));
    EXPECT_EQ(image->tone(), Tone::secondary());
    // One pixel of slack, because both QRect::center() and the division by 2 round to whole
    // pixels.
    EXPECT_NEAR(image->geometry().center().x(), view.width() / 2, 1);

    const auto labels = view.template findChildren<TextLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The column is centred as a whole, so the check uses the box around all three children and
    // not the middle of any one of them. Title comes first and detail second among the labels.
    const QRect column = image->geometry().united(labels[0]->geometry()).united(labels[1]->geometry());
    EXPECT_NEAR(column.center().y(), view.height() / 2, 2);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: an image ending at
    // row 99 and a label starting at row 112 have 112 - 99 - 1 = 12 free rows between them.
    EXPECT_EQ(labels[0]->geometry().top() - image->geometry().bottom() - 1, measures.spacing);
    EXPECT_EQ(labels[1]->geometry().top() - labels[0]->geometry().bottom() - 1, measures.spacing);
    for (TextLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(labels[1]->tone(), Tone::secondary());
    layout->removeWidget(&view);
    // The host deletes its children when it goes out of scope, but the view is a local variable of
    // the caller; without this it would be destroyed twice.
    view.setParent(nullptr);
}

TEST(EmptyStates, FillTheAreaAndCentreTheirColumn)
{
    EmptyStateView large(QStringLiteral("No Project"), QStringLiteral("film.stack"),
        QStringLiteral("Create a project or connect to a phone catalog."));
    expectCentredAndFilling(large, EmptyStateView::measures);
    EXPECT_EQ(large.symbolName(), QStringLiteral("film.stack"));

    CompactEmptyState compact(
        QStringLiteral("No edits yet"), QStringLiteral("timeline.selection"), QStringLiteral("Start a session."));
    expectCentredAndFilling(compact, CompactEmptyState::measures);
}

TEST(EmptyStates, LongDetailWrapsIntoCentredLinesAndStaysPlainText)
{
    const QString detail = QStringLiteral("<b>Camera</b> text from a phone is never rich text, and a long detail "
                                          "wraps onto several lines that are each centred in the narrow area.");
    CompactEmptyState state(QStringLiteral("No audio meters"), QStringLiteral("waveform.slash"), detail);
    state.setPalette(darkPalette());
    // Also lays the widget out at 260 × 260, so it has to come before the height and width checks
    // below.
    test::saveScreenshot(state, QStringLiteral("ui-compact-empty-state-dark"), QSize(260, 260));
    const auto labels = state.findChildren<TextLabel*>();
    ASSERT_EQ(labels.size(), 2);
    QLabel* detailLabel = labels[1];
    EXPECT_EQ(detailLabel->text(), detail);
    EXPECT_TRUE(detailLabel->wordWrap());
    // A detail that was cut to one line would stay below this height.
    EXPECT_GT(detailLabel->height(), 2 * QFontMetrics(detailLabel->font()).height());
    // The inset applies on both the left and the right side.
    EXPECT_LE(detailLabel->width(), 260 - 2 * CompactEmptyState::measures.inset);

    EmptyStateView large(QStringLiteral("Select a Take"), QStringLiteral("video.badge.plus"),
        QStringLiteral("Choose a project and take, or import a source manifest."));
    large.setPalette(lightPalette());
    test::saveScreenshot(large, QStringLiteral("ui-empty-state-light"), QSize(520, 360));
}

TEST(LibraryPanel, SmallContentStaysAtTheTopLeadingCornerWhileThePanelGrows)
{
    auto* content = new QLabel(QStringLiteral("small"));
    // A fixed policy makes any stretching the panel's doing, which the comparison with sizeHint()
    // would catch.
    content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    LibraryPanel panel(QStringLiteral("Take readiness"), QStringLiteral("checklist"), content);
    panel.setPalette(lightPalette());
    test::saveScreenshot(panel, QStringLiteral("ui-library-panel-light"), QSize(420, 300));

    EXPECT_EQ(panel.size(), QSize(420, 300));
    EXPECT_EQ(panel.header()->geometry(), QRect(0, 0, 420, 36));
    // Header, 1-pixel divider, then the 12-pixel inset.
    EXPECT_EQ(content->pos(), QPoint(12, 36 + 1 + 12));
    EXPECT_EQ(content->size(), content->sizeHint());
    EXPECT_EQ(panel.title(), QStringLiteral("Take readiness"));
    EXPECT_EQ(panel.symbolName(), QStringLiteral("checklist"));

    // Content that wants space gets all of it, inset by 12.
    auto* list = new QWidget;
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    LibraryPanel wide(QStringLiteral("Recent activity"), QStringLiteral("clock.arrow.circlepath"), list);
    wide.resize(420, 300);
    wide.setAttribute(Qt::WA_DontShowOnScreen);
    wide.show();
    QApplication::processEvents();
    // The top edge is 36 + 1 + 12 = 49, the width 420 - 24 = 396, and the height 300 - 49 - 12 =
    // 239, with the last 12 being the bottom inset.
    EXPECT_EQ(list->geometry(), QRect(12, 49, 420 - 24, 300 - 49 - 12));
}

TEST(MetricCard, IconIsGreenWhateverTheValueSays)
{
    // An incomplete, a complete and a failed value, to show that the tone is not derived from the
    // text.
    for (const QString& value : {QStringLiteral("0/3"), QStringLiteral("3/3"), QStringLiteral("Failed")}) {
        MetricCard card(QStringLiteral("ON MAC"), value, QStringLiteral("checkmark.circle.fill"));
        EXPECT_EQ(card.icon().tone(), Tone::green());
        EXPECT_EQ(card.value(), value);
    }
    MetricCard card(QStringLiteral("TIMELINE"), QStringLiteral("29.97 fps"), QStringLiteral("timeline.selection"));
    card.setPalette(darkPalette());
    // Only the width is imposed; the height is the one the card asks for.
    test::saveScreenshot(card, QStringLiteral("ui-metric-card-dark"), QSize(240, card.sizeHint().height()));
    const auto labels = card.findChildren<TextLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->tone(), Tone::secondary());
    EXPECT_TRUE(labels[1]->font().bold());
    EXPECT_EQ(labels[1]->font().pixelSize(), pixelSize(TextStyle::title2));
}

TEST(ReadinessRow, StateChangesSymbolAndWordButNeverTheLabel)
{
    struct Case {
        bool ready;
        ReadinessRow::Look look;
    };
    // Each state ties together a symbol, its tone and a word, so a reader need not rely on colour
    // alone to tell them apart.
    const Case cases[] = {
        {true, {QStringLiteral("checkmark.circle.fill"), Tone::green(), QStringLiteral("Ready")}},
        {false, {QStringLiteral("circle.dashed"), Tone::secondary(), QStringLiteral("Pending")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ready);
        EXPECT_EQ(ReadinessRow::look(c.ready), c.look);
        // An unknown symbol name would have no glyph to draw.
        EXPECT_TRUE(Icons::contains(c.look.symbolName));
        // The row starts in the opposite state, so the checks below pass only if setReady()
        // replaces the symbol, tone and word set by the constructor.
        ReadinessRow row(QStringLiteral("Every clip verified"), !c.ready);
        row.setReady(c.ready);
        EXPECT_EQ(row.symbol().symbolName(), c.look.symbolName);
        EXPECT_EQ(row.symbol().tone(), c.look.symbolTone);
        EXPECT_EQ(row.stateLabel().text(), c.look.stateText);
        const auto labels = row.findChildren<TextLabel*>();
        ASSERT_EQ(labels.size(), 2);
        // The first label is the caption, which keeps its primary tone and text in both states;
        // the second is the state word.
        EXPECT_EQ(labels[0]->tone(), Tone::primary());
        EXPECT_EQ(labels[0]->text(), QStringLiteral("Every clip verified"));
    }

    // Renders one sheet per appearance for viewing by eye, with the appearance in the name so that
    // the two images do not overwrite each other. The widgets created here become children of the
    // sheet through its layout and are deleted with it.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget sheet;
        sheet.setPalette(test::fusionPalette(appearance));
        sheet.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&sheet);
        // With an alignment the layout keeps the pill at its hinted width; without one it would
        // stretch across the sheet.
        layout->addWidget(new StatusPill(QStringLiteral("IDLE"), Tone::secondary()), 0, Qt::AlignLeft);
        layout->addWidget(new StatusPill(QStringLiteral("READY"), Tone::green()), 0, Qt::AlignLeft);
        layout->addWidget(new ReadinessRow(QStringLiteral("Clips downloaded"), true));
        layout->addWidget(new ReadinessRow(QStringLiteral("Reference camera chosen"), false));
        layout->addWidget(new MetricCard(QStringLiteral("CAMERAS"), QStringLiteral("4"), QStringLiteral("video.fill")));
        layout->addWidget(new LibraryPanel(QStringLiteral("Take details"), QStringLiteral("info.circle"),
            new TextLabel(QStringLiteral("Take take-20240101-120000"), textFont(TextStyle::callout))));
        test::saveScreenshot(
            sheet, QStringLiteral("ui-shared-views-") + test::appearanceName(appearance), QSize(380, 420));
    }
}

TEST(TextLabel, FollowsThePaletteItIsPlacedIn)
{
    QWidget parent;
    parent.setPalette(lightPalette());
    auto* label = new TextLabel(QStringLiteral("<i>name</i>"), textFont(TextStyle::body), Tone::secondary(), &parent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Tone::secondary().resolve(lightPalette()));
    // The palette changes on the parent only, after the label was built. The label has to resolve
    // its tone again from what it inherits, and a later setTone() must use the dark palette now in
    // force.
    parent.setPalette(darkPalette());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Tone::secondary().resolve(darkPalette()));
    label->setTone(Tone::red());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Tone::red().resolve(darkPalette()));
}

} // namespace
} // namespace orvo::ui
