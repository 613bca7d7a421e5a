/*
 * Checks the audio level rules and the small widgets of the Director panels by their values, their
 * geometry and the pixels they paint. Widgets are laid out without appearing on the screen, then
 * read back through their accessors or grabbed as images. Camera state is judged against the fixed
 * argument directorNow, and a camera that is offline or absent must look the same wherever levels
 * are shown. Two tests put a widget from the stack into a host's layout and have to take it out
 * again before the host is destroyed. One test saves pictures in both appearances for a person to
 * look at.
 */
#include "CameraFixtures.h"
#include "director/AudioLevelRules.h"
#include "director/widgets/AudioMeter.h"
#include "director/widgets/CompactAudioChannel.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorPainting.h"
#include "director/widgets/FutureControl.h"
#include "director/widgets/InspectorHeading.h"
#include "director/widgets/PreviewStatusRow.h"
#include "director/widgets/SafetyNote.h"
#include "director/widgets/StudioPanel.h"
#include "support/Printing.h"
#include "support/Screenshots.h"
#include "ui/Icons.h"
#include "ui/LineLimitedLabel.h"
#include "ui/SymbolImage.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

namespace orvo {
namespace {

using test::Appearance;
using test::directorNow;
using test::liveCamera;
using test::Presence;

// The attribute must be set before show(), which then lays the widget out without putting a window
// on the screen. Processing events afterwards delivers the pending resize and layout work, so
// callers can rely on the geometry straight away.
void showOffscreen(QWidget& widget, QSize size)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
}

// The scale runs from -60 to 0 dB, so the fraction is (value + 60) / 60: -45 gives 15 / 60 = 0.25.
// NaN needs care, because it fails every comparison and would slip through an ordinary clamp; it
// must count as silence.
TEST(AudioLevels, MeterFractionIsLinearInDBAndClamped)
{
    struct Case {
        double value;
        double fraction;
    };
    const Case cases[] = {
        {-90, 0},
        {-60, 0},
        {-45, 0.25},
        {-30, 0.5},
        {-6, 0.9},
        {0, 1},
        {12, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(director::meterFraction(c.value), c.fraction);
        // The painted width has to follow the same fraction, so -45 fills 50 of 200. The
        // comparison allows for the last bits, since a value such as 54 / 60 has no exact binary
        // form.
        EXPECT_DOUBLE_EQ(AudioMeter::fillWidth(c.value, 200), 200 * c.fraction);
    }
}

// A level must be above -6 to be red and above -18 to be yellow, so each boundary value takes the
// calmer colour. NaN is above neither and ends up green.
TEST(AudioLevels, MeterColourBoundariesAreStrict)
{
    using director::MeterColor;
    struct Case {
        double value;
        MeterColor color;
        ui::Tone tone;
    };
    const Case cases[] = {
        {0, MeterColor::red, ui::Tone::red()},
        {-5.9, MeterColor::red, ui::Tone::red()},
        {-6, MeterColor::yellow, ui::Tone::yellow()},
        {-17.9, MeterColor::yellow, ui::Tone::yellow()},
        {-18, MeterColor::green, ui::Tone::green()},
        {-60, MeterColor::green, ui::Tone::green()},
        {std::numeric_limits<double>::quiet_NaN(), MeterColor::green, ui::Tone::green()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(director::meterColor(c.value), c.color);
        EXPECT_EQ(AudioMeter::fillTone(c.value), c.tone);
    }
}

// Each channel is rounded by itself, and an exact half goes to the even number: -2.5 gives -2 and
// 1.5 gives 2. -0.5000001 lies just past the half and gives -1. Only the text is limited to 999;
// the meters receive the raw levels. An offline camera and an absent one give the same result,
// with both meters at -60.
TEST(AudioLevels, LevelTextIsPrintfsWholeDBOrOffline)
{
    struct Case {
        const char* name;
        std::optional<LiveCamera> camera;
        double left, right;
        const char* text;
        std::pair<double, double> meters;
    };
    const std::optional<LiveCamera> online = liveCamera("A");
    const Case cases[] = {
        {"each rounded on its own", online, -12.4, -3.2, "L -12  R -3 dB", {-12.4, -3.2}},
        {"negative zero stays", online, -0.4, 0.4, "L -0  R 0 dB", {-0.4, 0.4}},
        {"halves round to even", online, -2.5, 1.5, "L -2  R 2 dB", {-2.5, 1.5}},
        {"binary value decides", online, -0.5000001, 2.5, "L -1  R 2 dB", {-0.5000001, 2.5}},
        // What no meter means is shown within +-999 dB; the meters take it.
        {"beyond any level", online, 1e300, -1e300, "L 999  R -999 dB", {1e300, -1e300}},
        {"offline", liveCamera("A", Presence::offline), -12, -3, "OFFLINE", {-60, -60}},
        {"no longer listed", std::nullopt, 0, 0, "OFFLINE", {-60, -60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table row is const, so the levels are written into a copy. The row without a camera
        // has nowhere to put them and is passed on as it is.
        std::optional<LiveCamera> camera = c.camera;
        if (camera) {
            camera->leftDB = c.left;
            camera->rightDB = c.right;
        }
        EXPECT_EQ(director::levelText(camera, directorNow), QString::fromLatin1(c.text));
        EXPECT_EQ(director::meterLevels(camera, directorNow), c.meters);
    }
}

TEST(AudioMeter, FiveHighGrowingFromFortyFiveAndFilledFromTheLeadingEdge)
{
    // The meter is on the stack and is declared before the host, so the host is destroyed first.
    // As the layout makes the meter a child of the host, it must be detached at the end of the
    // test.
    AudioMeter meter(-30);
    EXPECT_EQ(meter.minimumSizeHint(), QSize(45, 5));
    EXPECT_EQ(meter.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(meter.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    QWidget host;
    host.setPalette(test::fusionPalette(Appearance::dark));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&meter);
    showOffscreen(host, QSize(200, 40));
    // The host is 40 high, yet the meter stays at 5: the extra width is taken up and the extra
    // height is not.
    EXPECT_EQ(meter.size(), QSize(200, 5));

    // Tones are resolved against the host's palette, the one the meter inherits, so that the
    // expected colour matches the appearance being painted.
    const QColor green = ui::Tone::green().resolve(host.palette());
    QImage image = meter.grab().toImage();
    // Half filled: green up to the middle, the faint track after it.
    EXPECT_EQ(image.pixelColor(50, 2).rgb(), green.rgb());
    EXPECT_NE(image.pixelColor(150, 2).rgb(), green.rgb());
    meter.setValue(-5.9);
    image = meter.grab().toImage();
    // At -5.9 the fill is 54.1 / 60 of 200, about 180 pixels, so x = 150 now lies inside it and
    // has changed colour along with the level.
    EXPECT_EQ(image.pixelColor(150, 2).rgb(), ui::Tone::red().resolve(host.palette()).rgb());
    meter.setValue(-60);
    image = meter.grab().toImage();
    // At -60 the fill has no width. Even a pixel close to the leading edge must show the track,
    // although the tone for this level would be green.
    EXPECT_NE(image.pixelColor(5, 2).rgb(), green.rgb());
    layout->removeWidget(&meter);
    // Without this the host's destructor would delete a meter that lives on the stack. Removing it
    // from the layout alone does not change its parent.
    meter.setParent(nullptr);
}

// The camera's name deliberately differs from the channel's "Cam A", so a strip that showed the
// phone's present name instead of the stored one would fail.
LiveCamera cameraWithLevels(Presence presence, double left, double right)
{
    LiveCamera camera = liveCamera("A", presence, "Renamed on the phone");
    camera.leftDB = left;
    camera.rightDB = right;
    return camera;
}

// An offline camera still carries its last levels here, so the -60 on both meters shows that the
// strip ignores them. The tones then follow from the meter values: -12.4 is yellow, -3.2 is red
// and -60 is green.
TEST(CompactAudioChannel, ShowsStoredNameAndLevelsOrOffline)
{
    const AudioChannelState channel{.id = "A", .name = "Cam A"};
    struct Case {
        const char* name;
        std::optional<LiveCamera> camera;
        const char* text;
        double left, right;
        ui::Tone leftTone, rightTone;
    };
    const Case cases[] = {
        {"online", cameraWithLevels(Presence::online, -12.4, -3.2), "L -12  R -3 dB", -12.4, -3.2, ui::Tone::yellow(),
            ui::Tone::red()},
        {"offline", cameraWithLevels(Presence::offline, -12.4, -3.2), "OFFLINE", -60, -60, ui::Tone::green(),
            ui::Tone::green()},
        {"missing", std::nullopt, "OFFLINE", -60, -60, ui::Tone::green(), ui::Tone::green()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompactAudioChannel strip(channel, c.camera, directorNow);
        EXPECT_EQ(strip.nameLabel().text(), "Cam A");
        // Names are free text, so the label must show any markup in them literally instead of
        // interpreting it.
        EXPECT_EQ(strip.nameLabel().textFormat(), Qt::PlainText);
        EXPECT_EQ(strip.levelLabel().text(), QString::fromLatin1(c.text));
        EXPECT_EQ(strip.leftMeter().value(), c.left);
        EXPECT_EQ(strip.rightMeter().value(), c.right);
        EXPECT_EQ(AudioMeter::fillTone(strip.leftMeter().value()), c.leftTone);
        EXPECT_EQ(AudioMeter::fillTone(strip.rightMeter().value()), c.rightTone);
    }
}

TEST(CompactAudioChannel, TheLockedGainSliderIsDrawnGreyOnLightAndDarkWindows)
{
    const AudioChannelState channel{.id = "A", .name = "Cam A", .gain = 0.8};
    for (const test::Appearance appearance : {test::Appearance::light, test::Appearance::dark}) {
        SCOPED_TRACE(test::appearanceName(appearance).toStdString());
        QWidget window;
        // As in the Director window: its live controls carry the accent.
        QPalette tinted = test::fusionPalette(appearance);
        // Active and Inactive are both tinted because the window is not necessarily the active one
        // when it is grabbed. The Disabled group is left alone, so the accent appears only if the
        // locked slider paints with the colours of a live control.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            tinted.setColor(group, QPalette::Highlight, director::accentColor());
        window.setPalette(tinted);
        auto* strip
            = new CompactAudioChannel(channel, cameraWithLevels(Presence::online, -20, -20), directorNow, &window);
        showOffscreen(window, QSize(320, strip->sizeHint().height()));
        // The window has no layout, so the strip has to be given its size by hand.
        strip->resize(window.size());
        const QImage slider = strip->gainSlider().grab().toImage();
        // The highest saturation is kept rather than an average, so a thin accent line cannot be
        // hidden by the grey around it. Pure grey has saturation 0 on a scale up to 255, and the
        // limit of 60 leaves room for a slight tint.
        int mostSaturated = 0;
        for (int y = 0; y < slider.height(); ++y)
            for (int x = 0; x < slider.width(); ++x)
                mostSaturated = std::max(mostSaturated, slider.pixelColor(x, y).hsvSaturation());
        EXPECT_LT(mostSaturated, 60);
    }
}

// The controls are read-only displays: user input must not move them, and a state update must move
// them without emitting signals that could be mistaken for user input.
TEST(CompactAudioChannel, LockedControlsShowStoredValuesAndNeverChangeThem)
{
    const AudioChannelState channel{.id = "A", .name = "Cam A", .gain = 0.3, .muted = true, .solo = false};
    CompactAudioChannel strip(channel, cameraWithLevels(Presence::online, -20, -20), directorNow);
    showOffscreen(strip, QSize(320, strip.sizeHint().height()));

    QSlider& gain = strip.gainSlider();
    EXPECT_FALSE(gain.isEnabled());
    EXPECT_FALSE(strip.muteToggle().isEnabled());
    EXPECT_FALSE(strip.soloToggle().isEnabled());
    // The slider counts in thousandths of the gain, so 0.3 stands at 300 and 0.9 at 900.
    EXPECT_EQ(gain.value(), 300);
    EXPECT_TRUE(strip.muteToggle().isChecked());
    EXPECT_FALSE(strip.soloToggle().isChecked());
    EXPECT_EQ(strip.muteToggle().text(), "M");
    EXPECT_EQ(strip.soloToggle().text(), "S");

    // The spies are attached before any input and stay in place through the later setState(), so
    // the zero counts at the end cover both.
    QSignalSpy gainMoves(&gain, &QSlider::valueChanged);
    QSignalSpy muteToggles(&strip.muteToggle(), &QToolButton::toggled);
    QSignalSpy soloToggles(&strip.soloToggle(), &QToolButton::toggled);
    // A click near the right end and the End key would both raise the value of an enabled slider
    // that stands at 300, so an unchanged value shows that the lock holds.
    QTest::mouseClick(&gain, Qt::LeftButton, {}, QPoint(gain.width() - 2, gain.height() / 2));
    QTest::mouseClick(&strip.muteToggle(), Qt::LeftButton);
    QTest::mouseClick(&strip.soloToggle(), Qt::LeftButton);
    QTest::keyClick(&gain, Qt::Key_End);
    EXPECT_EQ(gain.value(), 300);
    EXPECT_TRUE(strip.muteToggle().isChecked());
    EXPECT_FALSE(strip.soloToggle().isChecked());

    // A redraw from the window's state emits nothing either.
    strip.setState({.id = "A", .name = "Cam A", .gain = 0.9, .muted = false, .solo = true}, std::nullopt, directorNow);
    // Gain, mute and solo all differ from the first state, so each control really has to change.
    // Passing equal values would emit nothing in any case and make the zero counts meaningless.
    EXPECT_EQ(gain.value(), 900);
    EXPECT_TRUE(strip.soloToggle().isChecked());
    EXPECT_EQ(gainMoves.count(), 0);
    EXPECT_EQ(muteToggles.count(), 0);
    EXPECT_EQ(soloToggles.count(), 0);
}

TEST(PreviewStatusRow, LongValueWrapsOntoTwoLinesAndIsCutThere)
{
    const QString value = QStringLiteral("persistent JPEG 4 at 12 fps • selected 5 at 24 fps • thermal nominal • "
                                         "three connections • no delivery limits • encode queue empty");
    // The row is declared before the host, as with the audio meter, so the host goes first and the
    // row must be detached at the end.
    PreviewStatusRow row(QStringLiteral("Health"), value);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&row);
    layout->addStretch(1);
    showOffscreen(host, QSize(260, 120));

    EXPECT_EQ(row.labelText().width(), PreviewStatusRow::labelWidth);
    EXPECT_EQ(row.labelText().tone(), ui::Tone::secondary());
    // This is a reference to the row's own label, so after setValue() the same name shows the new
    // text.
    const ui::LineLimitedLabel& shown = row.valueText();
    EXPECT_EQ(shown.geometry().left(), PreviewStatusRow::labelWidth + 8);
    const QStringList lines = shown.linesAt(shown.width());
    // This has to be an ASSERT, because the next checks index into the list and would read past
    // its end if there were fewer lines.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The first line must be an unaltered start of the value; the cut and its ellipsis belong to
    // the second line alone.
    EXPECT_TRUE(value.startsWith(lines[0]));
    EXPECT_EQ(shown.height(), 2 * QFontMetrics(shown.font()).lineSpacing());
    EXPECT_EQ(row.labelText().geometry().top(), shown.geometry().top());

    // A short value takes one line and is not cut.
    row.setValue(QStringLiteral("Auto"));
    EXPECT_EQ(shown.linesAt(shown.width()), QStringList{"Auto"});
    layout->removeWidget(&row);
    row.setParent(nullptr);
}

// The space for content begins below a header of 34 and one more pixel, inset by 10 on each side.
// At 600 by 360 that leaves a rectangle at (10, 45) of 580 by 305. The content's size policy
// decides whether it is centred there or fills it.
TEST(StudioPanel, HeaderStaysAtTheTopAndSmallContentIsCentred)
{
    auto* content = new QLabel(QStringLiteral("switcher"));
    content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    StudioPanel panel(
        QStringLiteral("SWITCHER"), QStringLiteral("Preview and Program"), "arrow.triangle.2.circlepath", content);
    showOffscreen(panel, QSize(600, 360));
    EXPECT_EQ(panel.header()->geometry(), QRect(0, 0, 600, 34));
    EXPECT_EQ(panel.subtitle(), "Preview and Program");
    EXPECT_EQ(content->size(), content->sizeHint());
    const QPoint area = QRect(10, 34 + 1 + 10, 600 - 20, 360 - 35 - 20).center();
    // One pixel of tolerance is needed because QRect::center() works in whole numbers and rounds
    // when a size is even.
    EXPECT_NEAR(content->geometry().center().x(), area.x(), 1);
    EXPECT_NEAR(content->geometry().center().y(), area.y(), 1);

    // Content that wants the space fills it, inset by 10.
    auto* wall = new QWidget;
    wall->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    StudioPanel multiview(
        QStringLiteral("MULTIVIEW"), QStringLiteral("Scanning local network…"), "rectangle.grid.2x2", wall);
    showOffscreen(multiview, QSize(600, 300));
    EXPECT_EQ(wall->geometry(), QRect(10, 45, 580, 300 - 45 - 10));
}

// The title holds markup on purpose: as plain text its tags stay visible instead of turning into
// formatting.
TEST(InspectorRows, HeadingNoteAndFutureControlDrawOnlyWhatTheyAreGiven)
{
    InspectorHeading heading(QStringLiteral("<b>Camera</b>"), QStringLiteral("Preview transport"));
    EXPECT_EQ(heading.titleLabel().textFormat(), Qt::PlainText);
    EXPECT_TRUE(heading.titleLabel().font().bold());
    EXPECT_EQ(heading.detailLabel().tone(), ui::Tone::secondary());

    SafetyNote note(QStringLiteral("speaker.slash"), QStringLiteral("Phones currently send dB values."));
    EXPECT_EQ(note.label().symbolName(), "speaker.slash");
    EXPECT_EQ(note.label().tone(), ui::Tone::secondary());
    EXPECT_TRUE(note.label().textLabel().wordWrap());

    FutureControl future(QStringLiteral("viewfinder"), QStringLiteral("4K → 1080 Reframe"),
        QStringLiteral("Crop, pan and digital zoom"));
    EXPECT_EQ(future.icon().tone(), ui::Tone::green());
    EXPECT_EQ(future.lock().symbolName(), "lock.fill");
    EXPECT_EQ(future.lock().tone(), ui::Tone::tertiary());
    // The control is a display for something that cannot be used yet, so neither the mouse nor the
    // keyboard focus may reach it.
    EXPECT_TRUE(future.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(future.focusPolicy(), Qt::NoFocus);
    // A symbol name is just a string, so a misspelt one would compile. Looking each one up in the
    // icon set catches that here.
    for (const QString& symbol : {future.icon().symbolName(), future.lock().symbolName(), note.label().symbolName()})
        EXPECT_TRUE(ui::Icons::contains(symbol)) << symbol.toStdString();
}

// This test compares nothing itself. It places long and short texts, online and offline strips and
// a range of meter levels on one sheet, and saves it once for each appearance under its own name.
TEST(StudioPanels, ReviewScreenshots)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget sheet;
        sheet.setPalette(test::fusionPalette(appearance));
        sheet.setAutoFillBackground(true);
        auto* column = new QVBoxLayout;
        column->setSpacing(10);
        column->addWidget(
            new InspectorHeading(QStringLiteral("Audio"), QStringLiteral("Levels reported by each phone")));
        column->addWidget(new CompactAudioChannel(
            {.id = "A", .name = "Wide camera with a very long name that must not push the levels away"},
            cameraWithLevels(Presence::online, -12.4, -3.2), directorNow));
        column->addWidget(new CompactAudioChannel({.id = "B", .name = "Close-up", .gain = 0.4, .muted = true},
            cameraWithLevels(Presence::offline, -20, -20), directorNow));
        column->addWidget(new PreviewStatusRow(QStringLiteral("Active"), QStringLiteral("2.4 GHz Conservative")));
        column->addWidget(new PreviewStatusRow(QStringLiteral("Health"),
            QStringLiteral("persistent JPEG 4 at 12 fps • selected 5 at 24 fps • thermal nominal • three connections "
                           "• no delivery limits")));
        column->addWidget(new SafetyNote(QStringLiteral("info.circle"),
            QStringLiteral("Current streams remain JPEG 4/5 with 1/2 fallback. H.264 activates only after a camera "
                           "advertises it and a future authenticated handshake agrees the format.")));
        column->addWidget(new FutureControl(QStringLiteral("camera.metering.center.weighted"),
            QStringLiteral("Focus & Zoom"), QStringLiteral("Manual and tracking control")));
        column->addStretch(1);
        auto* inspector = new QWidget;
        // The column was filled before it had a widget. Setting it on the inspector makes the
        // inspector the parent of everything in it, so the sheet later deletes the whole tree.
        inspector->setLayout(column);
        inspector->setFixedWidth(320);

        auto* meters = new QWidget;
        auto* meterColumn = new QVBoxLayout(meters);
        // The levels include both sides of each colour change: -18 and -17.9, then -6 and -5.9.
        for (const double level : {-60.0, -45.0, -30.0, -18.0, -17.9, -6.0, -5.9, 0.0})
            meterColumn->addWidget(new AudioMeter(level));
        auto* panel = new StudioPanel(QStringLiteral("SWITCHER"), QStringLiteral("Preview and Program"),
            QStringLiteral("arrow.triangle.2.circlepath"), meters);

        auto* row = new QHBoxLayout(&sheet);
        row->addWidget(panel, 1);
        row->addWidget(inspector);
        test::saveScreenshot(
            sheet, QStringLiteral("director-studio-panels-") + test::appearanceName(appearance), QSize(760, 560));
    }
}

// Every break or tab becomes one space, so "\r\n" gives two, as the last row expects. The image
// must match that of the spaced text pixel for pixel, and nothing may be painted outside the row.
TEST(DirectorPainting, AFittedTextWithLineBreaksIsPaintedAsOneLineWithSpaces)
{
    const QFont font = ui::textFont(ui::TextStyle::caption, true);
    const QRectF row(10, 40, 600, QFontMetricsF(font).height());
    const auto paint = [&](const QString& text) {
        QImage image(620, 120, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it must be filled before two images can be
        // compared. Black under white text also lets the red channel alone tell ink from
        // background.
        image.fill(Qt::black);
        QPainter painter(&image);
        director::paintFittedText(painter, row, text, font, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
        return image;
    };
    struct Case {
        QString name;
        QString shownAs;
    };
    const Case cases[] = {
        {QStringLiteral("Night\nshoot"), QStringLiteral("Night shoot")},
        {QStringLiteral("Night\u2028end"), QStringLiteral("Night end")},
        {QStringLiteral("Night\u2029end"), QStringLiteral("Night end")},
        {QStringLiteral("Night\nshoot\r\non the\tpier\u2028end"), QStringLiteral("Night shoot  on the pier end")},
    };
    for (const Case& c : cases) {
        const QImage image = paint(c.name);
        EXPECT_EQ(image, paint(c.shownAs)) << c.name.toStdString();
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            // One pixel is allowed above and below the row for soft edges. The text is centred
            // vertically, so a second line would spill out of this band and be counted.
            if (y >= row.top() - 1 && y <= row.bottom() + 1)
                continue;
            for (int x = 0; x < image.width(); ++x)
                outside += qRed(image.pixel(x, y)) > 64;
        }
        EXPECT_EQ(outside, 0) << c.name.toStdString();
    }
}

} // namespace
} // namespace orvo
