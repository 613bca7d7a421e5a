/*
 * Checks the functions that turn library records, transfer statuses and activity entries into the
 * models the dashboard shows: pills, metrics, rows and status lines. The tests need no window,
 * store or event loop: they build records in memory, call a function and compare the result with
 * models written out in full. A changed symbol, tone or wording therefore fails here, as does a
 * changed rule. Rules with several cases are laid out as tables, and a failure names its case.
 */
#include "AppTestSupport.h"

#include "app/DashboardModel.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// The expected models depend on how many anchors a clip has; these seconds do not appear in them.
TimingAnchor anchor()
{
    TimingAnchor a;
    a.sourceSeconds = 1;
    a.referenceSeconds = 1.5;
    return a;
}

// A clip counts as present as soon as it has a local path. Nothing creates this file, so the
// models go by the record and not by the disk.
const QString here = QStringLiteral("/library/a.mov");

} // namespace

// One index ties each tab to its raw value and its symbol, so reordering the tabs or any of the
// lists fails. The raw value must also lead back to the same tab.
TEST(DashboardTabs, RawValuesSymbolsAndOrder)
{
    const QStringList raw{
        QStringLiteral("Overview"), QStringLiteral("Media"), QStringLiteral("Resolve"), QStringLiteral("Activity")};
    const QStringList symbols{QStringLiteral("square.grid.2x2"), QStringLiteral("film.stack"),
        QStringLiteral("wand.and.stars"), QStringLiteral("clock.arrow.circlepath")};
    for (int i = 0; i < 4; ++i) {
        const LibraryDashboardTab tab = allLibraryDashboardTabs[i];
        EXPECT_EQ(rawValue(tab), raw[i]);
        EXPECT_EQ(symbolName(tab), symbols[i]);
        EXPECT_EQ(libraryDashboardTabFromRawValue(raw[i]), tab);
    }
    // The lookup is exact: another case, a trailing space or an unknown name gives no tab rather
    // than a near match.
    for (const char* other : {"overview", "RESOLVE", "Export", "", "Media "})
        EXPECT_EQ(libraryDashboardTabFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(DashboardOverview, PillMetricsAndReadiness)
{
    ORVOClip anchored = clip("c2", "cam-b", here);
    // Only the second of the two clips gets an anchor, and the take still counts as having timing
    // anchors: one anchored clip is enough.
    anchored.anchors = {anchor()};
    ORVOTake withReference = take(QStringLiteral("t4"), {clip("c1", "cam-a", here), anchored});
    withReference.referenceCameraId = QStringLiteral("cam-zz"); // names no clip: still counts
    withReference.timelineFPS = QStringLiteral("23.976");
    // The ready flags stand in the order of the readiness rows, which the loop below compares one
    // by one.
    struct Case {
        const char* what;
        ORVOTake take;
        PillModel pill;
        QString onComputer;
        QList<bool> ready; // identity, recordings, downloads, reference, anchors
    } cases[] = {
        {"no clips", take(QStringLiteral("t1")), {QStringLiteral("MEDIA PENDING"), ViewTone::orange},
            QStringLiteral("0/0"), {true, false, false, false, false}},
        {"two of three here",
            take(QStringLiteral("t2"), {clip("a", "cam-a", here), clip("b", "cam-b"), clip("c", "cam-c", here)}),
            {QStringLiteral("MEDIA PENDING"), ViewTone::orange}, QStringLiteral("2/3"),
            {true, true, false, false, false}},
        {"all here", take(QStringLiteral("t3"), {clip("a", "cam-a", here)}), {QStringLiteral("READY"), ViewTone::green},
            QStringLiteral("1/1"), {true, true, true, false, false}},
        {"reference and anchors", withReference, {QStringLiteral("READY"), ViewTone::green}, QStringLiteral("2/2"),
            {true, true, true, true, true}},
    };
    const ORVOProject harbour = project(QStringLiteral("p1"), QStringLiteral("Harbour"));
    // In the second case two of the three clips have a path, which gives 2/3; the pill and the
    // downloads row both need all of them, so they stay pending. A take without clips shows 0/0
    // and is pending as well, although nothing is missing from it.
    for (const Case& c : cases) {
        EXPECT_EQ(takeStatusPill(c.take), c.pill) << c.what;
        const QList<MetricModel> metrics = takeMetrics(c.take);
        // Stops the test before the fixed indexes below could read past the end of a shorter list.
        ASSERT_EQ(metrics.size(), 3);
        EXPECT_EQ(metrics[0],
            (MetricModel{
                QStringLiteral("CAMERAS"), QString::number(c.take.clips.size()), QStringLiteral("video.fill")}))
            << c.what;
        EXPECT_EQ(metrics[1],
            (MetricModel{QStringLiteral("ON COMPUTER"), c.onComputer, QStringLiteral("checkmark.circle.fill")}))
            << c.what;
        // The frame rate is text and is shown as stored, so 23.976 is not rounded.
        EXPECT_EQ(metrics[2],
            (MetricModel{QStringLiteral("TIMELINE"), c.take.timelineFPS + QStringLiteral(" fps"),
                QStringLiteral("timeline.selection")}))
            << c.what;
        const QList<ReadinessModel> rows = takeReadiness(harbour, c.take);
        ASSERT_EQ(rows.size(), 5);
        const QStringList labels{QStringLiteral("Project identity"), QStringLiteral("Camera recordings"),
            QStringLiteral("Verified downloads"), QStringLiteral("Reference camera"), QStringLiteral("Timing anchors")};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rows[i], (ReadinessModel{labels[i], c.ready[i]})) << c.what << " row " << i;
    }
    // Project identity needs an id; a name alone does not make the first row ready.
    EXPECT_FALSE(takeReadiness(project(QString(), QStringLiteral("No id")), take(QStringLiteral("t"))).first().ready);
    // The acceptance checks take no project or take as input, and each of them is listed as not
    // ready.
    for (const ReadinessModel& check : acceptanceChecks())
        EXPECT_FALSE(check.ready) << check.label.toStdString();
}

TEST(DashboardOverview, TakeDetails)
{
    // Stands for a project whose name changed after a take was captured: the take below that
    // recorded its own name must go on showing that one.
    const ORVOProject renamed = project(QStringLiteral("p1"), QStringLiteral("Harbour (final)"));
    ORVOTake plain = take(QStringLiteral("take-7"));
    ORVOTake captured = take(QStringLiteral("take-8"));
    captured.projectNameAtCapture = QStringLiteral("Harbour");
    captured.referenceCameraId = QStringLiteral("cam-b");
    captured.sourceManifestPath = QString(); // only its presence matters
    captured.timelineFPS = QStringLiteral("25");
    // A take with nothing set shows fallbacks: its default rate of 30, no reference, and the
    // project's present name in place of a captured one.
    EXPECT_EQ(takeDetails(renamed, plain),
        (QList<DetailModel>{{QStringLiteral("Take ID"), QStringLiteral("take-7")},
            {QStringLiteral("Frame rate"), QStringLiteral("30")},
            {QStringLiteral("Reference"), QStringLiteral("Not selected")},
            {QStringLiteral("Captured as"), QStringLiteral("Harbour (final)")},
            {QStringLiteral("Manifest"), QStringLiteral("Catalog / local library")}}));
    EXPECT_EQ(takeDetails(renamed, captured),
        (QList<DetailModel>{{QStringLiteral("Take ID"), QStringLiteral("take-8")},
            {QStringLiteral("Frame rate"), QStringLiteral("25")},
            {QStringLiteral("Reference"), QStringLiteral("cam-b")},
            {QStringLiteral("Captured as"), QStringLiteral("Harbour")},
            {QStringLiteral("Manifest"), QStringLiteral("Imported")}}));
}

TEST(DashboardMedia, ClipRows)
{
    // Has no local path, so its row is orange and says the recording is still on the device.
    ORVOClip pending = clip("c1", "cam-a");
    pending.deviceName = QStringLiteral("Phone A");
    pending.anchors = {anchor()};
    ORVOClip downloaded = clip("c2", "cam-b", here);
    // The row does not work out by itself whether the clip is the reference; the caller passes
    // that in as the second argument.
    EXPECT_EQ(clipRow(pending, false),
        (ClipRowModel{QStringLiteral("iphone.gen3.radiowaves.left.and.right"), ViewTone::orange,
            QStringLiteral("cam-a"), false, QStringLiteral("cam-a.mov"), QStringLiteral("Phone A"),
            QStringLiteral("On device"), QStringLiteral("1 anchors"), true}));
    EXPECT_EQ(clipRow(downloaded, true),
        (ClipRowModel{QStringLiteral("video.fill"), ViewTone::green, QStringLiteral("cam-b"), true,
            QStringLiteral("cam-b.mov"), std::nullopt, QStringLiteral("Verified on this computer"),
            QStringLiteral("0 anchors"), false}));

    ORVOTake t = take(QStringLiteral("t"), {pending, downloaded});
    // While the take names no reference camera, no clip counts as the reference.
    EXPECT_FALSE(isReferenceClip(t, pending));
    t.referenceCameraId = QStringLiteral("cam-a");
    EXPECT_TRUE(isReferenceClip(t, pending));
    EXPECT_FALSE(isReferenceClip(t, downloaded));
    t.referenceCameraId = QStringLiteral("CAM-A"); // case matters
    EXPECT_FALSE(isReferenceClip(t, pending));
    t.referenceCameraId = QStringLiteral("cam-zz"); // names no clip: every row offers the button
    EXPECT_FALSE(isReferenceClip(t, pending) || isReferenceClip(t, downloaded));
}

TEST(DashboardMedia, TransferRows)
{
    // Progress is the done bytes divided by the total, kept within 0 to 1: 5 of 10 gives 0.5 and
    // 15 of 10 gives 1. A total of 0 gives 0 instead of a division by zero, even when 5 bytes have
    // arrived.
    struct Case {
        qint64 done, total;
        double progress;
    } cases[] = {{0, 0, 0.0}, {5, 0, 0.0}, {0, 10, 0.0}, {5, 10, 0.5}, {10, 10, 1.0}, {15, 10, 1.0}};
    for (const Case& c : cases) {
        const TransferStatus status{
            QStringLiteral("c1"), QStringLiteral("A001.mov"), TransferPhase::downloading, c.done, c.total, QString()};
        EXPECT_EQ(transferRow(status),
            (TransferRowModel{QStringLiteral("A001.mov"), QStringLiteral("Downloading"), c.progress, QString()}))
            << c.done << "/" << c.total;
    }
    const TransferStatus failed{QStringLiteral("c1"), QStringLiteral("A001.mov"), TransferPhase::failed, 0, 0,
        QStringLiteral("Digest mismatch")};
    // A failed transfer keeps its reason, so the row can show it beside the phase.
    EXPECT_EQ(transferRow(failed).phaseText, QStringLiteral("Failed"));
    EXPECT_EQ(transferRow(failed).message, QStringLiteral("Digest mismatch"));
}

TEST(DashboardResolve, MediaLine)
{
    EXPECT_EQ(resolveMediaLine(take(QStringLiteral("t"), {clip("a", "cam-a", here)})),
        (StatusLineModel{QStringLiteral("checkmark.circle.fill"), QStringLiteral("Media is present on this computer"),
            ViewTone::green}));
    // A take without clips gets the same line as one with a clip still to download: having nothing
    // to fetch does not count as media being present.
    for (const ORVOTake& pending : {take(QStringLiteral("t")), take(QStringLiteral("t"), {clip("a", "cam-a")})})
        EXPECT_EQ(resolveMediaLine(pending),
            (StatusLineModel{QStringLiteral("exclamationmark.triangle.fill"),
                QStringLiteral("Download all camera media before export"), ViewTone::orange}));
}

TEST(DashboardActivity, RowsShowTheTimeOfDayInTheLocale)
{
    // The test process runs in UTC.
    const QDateTime at(QDate(2026, 3, 14), QTime(21, 5, 42), Qt::UTC);
    // The flag at the end of the second entry marks a failure and decides between the green check
    // and the red warning; the first entry leaves it out.
    const ActivityEntry ok(at, QStringLiteral("Imported take t1 with 3 camera clip(s)."));
    const ActivityEntry failed(at, QStringLiteral("Download failed for A001.mov: gone"), true);
    // The locale is an argument, so the expected texts do not depend on the settings of the
    // computer running the tests.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // From 21:05:42 the seconds are dropped, which leaves 9:05 PM here and 21:05 in the German
    // row.
    EXPECT_EQ(activityRow(ok, us),
        (ActivityRowModel{
            QStringLiteral("checkmark.circle.fill"), ViewTone::green, ok.message, QStringLiteral("9:05 PM")}));
    EXPECT_EQ(activityRow(failed, german),
        (ActivityRowModel{
            QStringLiteral("exclamationmark.triangle.fill"), ViewTone::red, failed.message, QStringLiteral("21:05")}));
}

TEST(DashboardActivity, TimesOfDayHaveHoursAndMinutesOnlyInEveryLocale)
{
    const QDateTime at(QDate(2026, 3, 14), QTime(21, 5, 42), Qt::UTC);
    struct Case {
        QLocale locale;
        const char* shown;
    };
    // The locales differ in clock and separator: the American one uses a 12-hour clock with a
    // day-period mark, the Finnish one a dot, which must survive when the seconds are left out.
    const Case cases[] = {
        // Its short format carries seconds.
        {QLocale::c(), "21:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "9:05 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "21:05"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "21.05"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "21:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(timeOfDay(at, c.locale), QString::fromUtf8(c.shown));
        // Checks the pattern as well as the finished text, so a seconds field is caught whatever
        // time is being formatted.
        const QString format = hoursAndMinutesFormat(c.locale);
        EXPECT_FALSE(format.contains(QLatin1Char('s'))) << format.toStdString();
    }
}
