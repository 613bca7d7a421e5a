/*
 * Opens library windows on a prepared store and drives them with real mouse clicks and keys, or by
 * changing the store directly, then compares what the take list and the dashboard show with what
 * the store holds. Control runs both ways: a click has to reach the store, and a change in the
 * store has to reach the window. Either one needs `settle` or a `waitUntil` before the result is
 * read. The layout test measures rows at several window sizes, and the transfer tests pair the
 * store with a simulated phone on this machine.
 */
#include "WindowTestSupport.h"

#include "PhoneSimulator.h"
#include "app/widgets/LinkButton.h"
#include "app/widgets/dashboard/ClipRow.h"
#include "app/widgets/dashboard/DashboardView.h"
#include "app/widgets/dashboard/SegmentedControl.h"
#include "app/widgets/dashboard/TransferRow.h"
#include "app/widgets/library/ListRowDelegate.h"
#include "app/widgets/library/ProjectSidebar.h"
#include "app/widgets/library/TakeListView.h"
#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/Printing.h"
#include "ui/EmptyStateView.h"
#include "ui/LibraryPanel.h"
#include "ui/LineLimitedLabel.h"
#include "ui/MetricCard.h"
#include "ui/ReadinessRow.h"
#include "ui/StatusPill.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// A clip given this path counts as being on this computer; a clip without one is still on the
// phone and its row says "On device".
const QString here = QStringLiteral("/library/recordings/a.mov");

// One take for each media state: take-001 has two of its three clips here, take-002 has its only
// clip here and take-003 has no clips. The counts, pills and symbols expected below follow from
// this, so a change here moves them.
ORVOLibrary library()
{
    ORVOTake first
        = take(QStringLiteral("take-001"), {clip("c1", "cam-a", here), clip("c2", "cam-b"), clip("c3", "cam-c", here)});
    first.referenceCameraId = QStringLiteral("cam-a");
    return ORVOLibrary{{
        project(QStringLiteral("p1"), QStringLiteral("Harbour"),
            {first, take(QStringLiteral("take-002"), {clip("c4", "cam-a", here)}), take(QStringLiteral("take-003"))}),
        project(QStringLiteral("p2"), QStringLiteral("Empty")),
    }};
}

QStringList itemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

// What of a row stands past the part of its width that its list shows, or
// is narrower than its own text needs; empty when the row fits. (A row
// scrolled out of view vertically is fine: the list scrolls that way.)
QStringList clippedParts(const QWidget& row)
{
    // `left` and `right` are the first and last visible columns in the row's own coordinates,
    // narrowed by each ancestor in turn. A row 600 wide at the left edge of a viewport 500 wide
    // starts with right = 599 and ends with 499, so a label reaching column 520 is reported.
    int left = 0;
    int right = row.width() - 1;
    for (const QWidget* up = row.parentWidget(); up; up = up->parentWidget()) {
        const int x = row.mapFrom(up, QPoint(0, 0)).x();
        left = std::max(left, x);
        right = std::min(right, x + up->width() - 1);
    }
    QStringList clipped;
    for (const QWidget* part : row.findChildren<QWidget*>()) {
        // Asks about visibility relative to the row, so parts the row itself hides are skipped,
        // even if the row as a whole is not on screen.
        if (!part->isVisibleTo(&row))
            continue;
        // `QRect::right()` is the last column inside the box, which is why the limits above
        // subtract 1.
        const QRect box(part->mapTo(&row, QPoint(0, 0)), part->size());
        QString what = QString::fromLatin1(part->metaObject()->className());
        if (const auto* label = qobject_cast<const QLabel*>(part))
            what += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
        else if (const auto* button = qobject_cast<const QAbstractButton*>(part))
            what += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
        // Each part is reported once, for the first test it fails: width, then height, then its
        // own minimum. The last catches a part that lies within the row but was squeezed below
        // what its content asks for.
        if (box.left() < left || box.right() > right)
            clipped.append(what + QStringLiteral(" past the visible width"));
        else if (box.top() < 0 || box.bottom() > row.rect().bottom())
            clipped.append(what + QStringLiteral(" past the row's height"));
        else if (part->width() < part->minimumSizeHint().width())
            clipped.append(what + QStringLiteral(" cut inside its own box"));
    }
    return clipped;
}

class TakeListAndDashboardTest : public ::testing::Test {
protected:
    TakeListAndDashboardTest() : world(library()) { window = world.makeWindow(); }

    TakeListView& takes() { return *window->takeList(); }
    QListWidget& takeRows() { return *takes().takeList(); }
    DashboardView& dashboard() { return *window->dashboard(); }

    void chooseTab(LibraryDashboardTab tab)
    {
        // Clicks the middle of the segment whose index is the enum's value, so the picker's
        // segments must stand in the enum's order.
        SegmentedControl* picker = dashboard().tabPicker();
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(int(tab)).center());
        settle();
    }

    // Declared before `window` and so destroyed after it: the window goes while the store it shows
    // still exists.
    WindowWorld world;
    std::unique_ptr<LibraryWindow> window;
};

} // namespace

TEST_F(TakeListAndDashboardTest, TakeListShowsTheProjectsTakesAndWritesOnlyOnAClick)
{
    EXPECT_EQ(takes().headerTitle(), QStringLiteral("Harbour"));
    EXPECT_EQ(takes().headerDetail(), QStringLiteral("3 takes"));
    EXPECT_EQ(itemTexts(takeRows()),
        (QStringList{QStringLiteral("take-001"), QStringLiteral("take-002"), QStringLiteral("take-003")}));
    // The symbol tells whether the take's media is complete: take-001 still lacks c2, take-002
    // lacks nothing.
    EXPECT_EQ(takeRows().item(0)->data(ListRowDelegate::symbolRole).toString(), QStringLiteral("film"));
    EXPECT_EQ(
        takeRows().item(1)->data(ListRowDelegate::symbolRole).toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(
        takeRows().item(0)->data(ListRowDelegate::detailRole).toString(), QStringLiteral("3 cameras  \u2022  30 fps"));
    // No click has happened yet; the window opens with the first take selected.
    EXPECT_TRUE(takeRows().item(0)->isSelected());

    // Set up after the window has opened, so the selection made on opening is not counted.
    QSignalSpy writes(world.store.get(), &AppStore::selectedTakeIDChanged);
    QTest::mouseClick(
        takeRows().viewport(), Qt::LeftButton, {}, takeRows().visualItemRect(takeRows().item(2)).center());
    settle();
    EXPECT_EQ(world.store->selectedTakeID(), QStringLiteral("take-003"));
    EXPECT_EQ(writes.count(), 1);
    // The Director (or another window) chooses a take: shown, not written again.
    world.store->setSelectedTakeID(QStringLiteral("take-002"));
    settle();
    EXPECT_TRUE(takeRows().item(1)->isSelected());
    // One signal from the click and one from the store's own change. The list followed the second
    // without adding a third.
    EXPECT_EQ(writes.count(), 2);
}

TEST_F(TakeListAndDashboardTest, AProjectWithoutTakesShowsARowThatStandsForNoTake)
{
    world.store->setSelectedProjectID(QStringLiteral("p2"));
    settle();
    EXPECT_EQ(world.store->selectedTakeID(), std::nullopt);
    ASSERT_EQ(takeRows().count(), 1);
    QListWidgetItem* placeholder = takeRows().item(0);
    EXPECT_EQ(placeholder->text(), QStringLiteral("No takes yet"));
    // Without flags the row is neither enabled nor selectable, which is what keeps the click and
    // the key below from choosing it.
    EXPECT_EQ(placeholder->flags(), Qt::NoItemFlags);
    // Created after the switch to p2, because that switch changes the selected take itself and
    // would be counted.
    QSignalSpy writes(world.store.get(), &AppStore::selectedTakeIDChanged);
    QTest::mouseClick(takeRows().viewport(), Qt::LeftButton, {}, takeRows().visualItemRect(placeholder).center());
    QTest::keyClick(&takeRows(), Qt::Key_Down);
    settle();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(takeRows().selectedItems().isEmpty());
    EXPECT_TRUE(dashboard().showsEmptyState());

    // No project at all is a different state from a project without takes: the whole list gives
    // way to an empty state instead of showing a placeholder row.
    world.store->setSelectedProjectID(std::nullopt);
    settle();
    EXPECT_TRUE(takes().showsEmptyState());
    EXPECT_EQ(takes().emptyState()->title(), QStringLiteral("No Project"));
    EXPECT_EQ(takes().emptyState()->detail(), QStringLiteral("Create a project or connect to a phone catalog."));
}

TEST_F(TakeListAndDashboardTest, OverviewShowsTheTakesStateAndTheTabSurvivesSelectionChanges)
{
    EXPECT_FALSE(dashboard().showsEmptyState());
    EXPECT_EQ(dashboard().tab(), LibraryDashboardTab::overview);
    EXPECT_EQ(dashboard().headerTitle(), QStringLiteral("Harbour"));
    EXPECT_EQ(dashboard().headerSubtitle(), QStringLiteral("Take take-001"));
    EXPECT_EQ(dashboard().headerPill().text(), QStringLiteral("MEDIA PENDING"));
    EXPECT_EQ(dashboard().metricCards()[1]->title(), QStringLiteral("ON COMPUTER"));
    // c1 and c3 are here and c2 is not, hence 2 of 3. The same missing clip causes the MEDIA
    // PENDING pill and the download row that is not ready.
    EXPECT_EQ(dashboard().metricCards()[1]->value(), QStringLiteral("2/3"));
    EXPECT_FALSE(dashboard().readinessRows()[2]->isReady()); // verified downloads
    EXPECT_TRUE(dashboard().readinessRows()[3]->isReady()); // reference camera
    EXPECT_EQ(dashboard().details()[3], (DetailModel{QStringLiteral("Captured as"), QStringLiteral("Harbour")}));

    // Leaves the overview before the take changes, so that a tab reset by the new selection would
    // show.
    chooseTab(LibraryDashboardTab::resolve);
    EXPECT_EQ(dashboard().mediaLine().text, QStringLiteral("Download all camera media before export"));
    QTest::mouseClick(
        takeRows().viewport(), Qt::LeftButton, {}, takeRows().visualItemRect(takeRows().item(1)).center());
    settle();
    EXPECT_EQ(dashboard().tab(), LibraryDashboardTab::resolve);
    // take-002 has its single clip here, so pill and media line both turn without any download.
    EXPECT_EQ(dashboard().headerPill().text(), QStringLiteral("READY"));
    EXPECT_EQ(dashboard().mediaLine().text, QStringLiteral("Media is present on this computer"));

    // A take of no clips, then no take at all.
    world.store->setSelectedTakeID(QStringLiteral("take-003"));
    settle();
    EXPECT_EQ(dashboard().metricCards()[0]->value(), QStringLiteral("0"));
    // No clips gives "0/0", and the take still has a dashboard; only the missing selection further
    // down brings the empty state.
    EXPECT_EQ(dashboard().metricCards()[1]->value(), QStringLiteral("0/0"));
    chooseTab(LibraryDashboardTab::media);
    EXPECT_TRUE(dashboard().showsNoRecordings());
    world.store->setSelectedTakeID(std::nullopt);
    settle();
    EXPECT_TRUE(dashboard().showsEmptyState());

    // Another window opens on the overview whatever this one shows.
    auto second = world.makeWindow();
    // The first window stands on the media tab at this point, so the chosen tab belongs to the
    // window and not to the store they share.
    EXPECT_EQ(second->dashboard()->tab(), LibraryDashboardTab::overview);
}

TEST_F(TakeListAndDashboardTest, UseAsReferenceMovesThePillAndTheButton)
{
    chooseTab(LibraryDashboardTab::media);
    // Asks the dashboard for its rows on each call, so it reports the rows as they are after a
    // change and not ones kept from before.
    const auto referenceRows = [&] {
        QList<bool> pills;
        for (const ClipRow* row : dashboard().clipRows())
            pills.append(row->showsReferencePill());
        return pills;
    };
    ASSERT_EQ(dashboard().clipRows().size(), 3);
    EXPECT_EQ(referenceRows(), (QList<bool>{true, false, false}));
    // The reference row has no button at all, and null is how it says so. Code that walks the rows
    // has to check for it.
    EXPECT_EQ(dashboard().clipRows()[0]->makeReferenceButton(), nullptr);
    LinkButton* useB = dashboard().clipRows()[1]->makeReferenceButton();
    ASSERT_NE(useB, nullptr);
    EXPECT_EQ(useB->text(), QStringLiteral("Use as reference"));
    EXPECT_EQ(dashboard().clipRows()[1]->model().locationText, QStringLiteral("On device"));
    EXPECT_EQ(dashboard().clipRows()[2]->model().locationText, QStringLiteral("Verified on this computer"));
    QTest::mouseClick(useB, Qt::LeftButton);
    settle();
    // The click has to arrive in the store's take; the pills are then checked as a result of that
    // change.
    EXPECT_EQ(world.store->selectedTake()->referenceCameraId, QStringLiteral("cam-b"));
    EXPECT_EQ(referenceRows(), (QList<bool>{false, true, false}));
    EXPECT_NE(dashboard().clipRows()[0]->makeReferenceButton(), nullptr);
    EXPECT_EQ(dashboard().clipRows()[1]->makeReferenceButton(), nullptr);

    // A reference that names no clip: no pill, every row offers the button.
    world.store->setReferenceCamera(QStringLiteral("cam-zz"));
    settle();
    EXPECT_EQ(referenceRows(), (QList<bool>{false, false, false}));
    for (const ClipRow* row : dashboard().clipRows())
        EXPECT_NE(row->makeReferenceButton(), nullptr);
    // The details show the unknown id as it stands, so the user can still see what the take refers
    // to.
    EXPECT_EQ(dashboard().details()[2], (DetailModel{QStringLiteral("Reference"), QStringLiteral("cam-zz")}));
}

TEST(DashboardMediaLayout, ClipRowsAndTransfersFitAtTheDefaultMinimumAndAWideWindow)
{
    // Long names of every kind, a reference row (pill, no button) and rows
    // with the button, on this computer and on the phone.
    ORVOClip a = clip("c1", "cam-a", here);
    a.fileName = QStringLiteral("A001_harbour_wide_master_take_with_a_long_name.mov");
    a.deviceName = QStringLiteral("Mira's iPhone with an unusually long device name");
    a.anchors = {TimingAnchor{1, 1.5, 0.9, 2}, TimingAnchor{2, 2.5, 0.9, 2}};
    ORVOClip b = clip("c2", "camera-b-on-the-crane-over-the-harbour-wall");
    b.deviceName = QStringLiteral("Pixel 8");
    ORVOClip c = clip("c3", "cam-c", here);
    ORVOTake t = take(QStringLiteral("take-001"), {a, b, c});
    t.referenceCameraId = QStringLiteral("cam-a");
    WindowWorld world(ORVOLibrary{{project(QStringLiteral("p1"), QStringLiteral("Harbour"), {t})}});
    auto window = world.makeWindow();
    DashboardView& dashboard = *window->dashboard();
    SegmentedControl* picker = dashboard.tabPicker();
    // The same click as the fixture's `chooseTab`, written out because this test builds its own
    // library and has no fixture.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(int(LibraryDashboardTab::media)).center());
    settle();
    ASSERT_EQ(dashboard.clipRows().size(), 3);

    using Arrangement = ClipRow::Arrangement;
    const struct {
        const char* name;
        QSize size; // empty: the window's minimum
        std::optional<Arrangement> every; // the rows' common arrangement, where it is sure
    } windows[] = {
        {"default", QSize(1180, 760), std::nullopt},
        {"minimum", QSize(), Arrangement::factsBelow},
        {"wide", QSize(1900, 900), Arrangement::oneLine},
    };
    for (const auto& shown : windows) {
        SCOPED_TRACE(shown.name);
        // A default `QSize` counts as empty and selects the minimum, which is asked for only now,
        // with the media tab and its long names already in place.
        window->resize(shown.size.isEmpty() ? window->minimumSizeHint() : shown.size);
        // Laying out after a resize can post further layout requests; the second pass gives those
        // a turn before anything is measured.
        settle();
        settle();
        if (shown.size.isEmpty()) {
            // Checks that the window really took its minimum. If it had stayed larger, the
            // tightest case would go unmeasured.
            EXPECT_EQ(window->size(), window->minimumSizeHint());
        }
        for (const ClipRow* row : dashboard.clipRows()) {
            SCOPED_TRACE(row->model().cameraId.toStdString());
            // Compared with an empty list instead of by count, so that a failure prints the parts
            // that do not fit.
            EXPECT_EQ(clippedParts(*row), QStringList());
            // Where no arrangement is given, the first row's stands in for it: at the default size
            // the rows may take either form, but all must agree.
            EXPECT_EQ(row->arrangement(), shown.every.value_or(dashboard.clipRows()[0]->arrangement()));
            // The row of cam-a is the reference and has no button to look at.
            if (LinkButton* button = row->makeReferenceButton()) {
                EXPECT_TRUE(button->isVisibleTo(row));
            }
        }
        // The panel is found by its title, so renaming "Transfers" in the dashboard breaks this
        // search.
        const QList<ui::LibraryPanel*> panels = dashboard.findChildren<ui::LibraryPanel*>();
        const auto transfers = std::find_if(panels.cbegin(), panels.cend(),
            [](const ui::LibraryPanel* panel) { return panel->title() == QStringLiteral("Transfers"); });
        ASSERT_NE(transfers, panels.cend());
        const QRect box((*transfers)->mapTo(&dashboard, QPoint(0, 0)), (*transfers)->size());
        // The panel keeps 300 pixels at all three sizes, which leaves the clip rows to absorb the
        // difference; its right edge must still lie inside the dashboard.
        EXPECT_EQ(box.width(), 300);
        EXPECT_LE(box.right(), dashboard.rect().right());
    }
}

TEST_F(TakeListAndDashboardTest, ActivityListsTheLogNewestFirst)
{
    chooseTab(LibraryDashboardTab::activity);
    EXPECT_TRUE(dashboard().showsNoActivity());
    world.store->log(QStringLiteral("Created project Harbour."));
    // The `true` marks the entry as a failure, which turns its symbol into the warning triangle.
    // Logged last, it must come first in the list.
    world.store->log(QStringLiteral("Download failed for B001.mov: gone"), true);
    settle();
    EXPECT_FALSE(dashboard().showsNoActivity());
    ASSERT_EQ(dashboard().activityRows().size(), 2);
    EXPECT_EQ(dashboard().activityRows()[0].message, QStringLiteral("Download failed for B001.mov: gone"));
    EXPECT_EQ(dashboard().activityRows()[0].symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(dashboard().activityRows()[1].symbol, QStringLiteral("checkmark.circle.fill"));
}

TEST(DashboardTransfers, DownloadTakeShowsProgressRowsUntilTheTakeIsOnThisComputer)
{
    phonesim::PhoneSimulatorConfig config;
    // The two tests with a phone use different loopback addresses, so their simulators do not meet
    // when run side by side.
    config.address = QStringLiteral("127.0.0.161");
    phonesim::PhoneSimulator phone(config);
    phone.addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 3 * 1024 * 1024, 11));
    phone.addClip(phonesim::SimulatedClip::generated(QStringLiteral("B001.mov"), 1024 * 1024, 12));
    AppStoreServices services = LibraryFolders::pinnedServices();
    services.clock = Clock::system();
    WindowWorld world({}, services);
    // The world starts with an empty library, so the one take the window lists below comes from
    // the phone, with both of its clips still to be fetched.
    ASSERT_TRUE(await(world.store->pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true)));
    auto window = world.makeWindow();
    DashboardView& dashboard = *window->dashboard();
    ASSERT_EQ(window->takeList()->takeList()->count(), 1);
    QListWidget& takes = *window->takeList()->takeList();
    QTest::mouseClick(takes.viewport(), Qt::LeftButton, {}, takes.visualItemRect(takes.item(0)).center());
    settle();
    // The download action works on the selected take, so without a selection the rest of the test
    // would mean nothing.
    ASSERT_TRUE(world.store->selectedTake().has_value());
    EXPECT_TRUE(dashboard.showsNoTransfers());
    EXPECT_TRUE(window->downloadTakeAction()->isEnabled());

    // Set before the download is triggered: with the file reply held back, the first row can be
    // seen at zero. A free-running download could be over before the test looked.
    phone.setReplyFault(phonesim::Route::file, phonesim::ReplyFault{.hold = true});
    window->downloadTakeAction()->trigger();
    ASSERT_TRUE(phone.waitForHeld(1, 10s));
    // Settles inside the condition, since the rows only appear once the window has handled the
    // store's changes.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !dashboard.transferRows().isEmpty();
    }));
    const TransferRow* first = dashboard.transferRows().first();
    EXPECT_EQ(first->model().clipName, QStringLiteral("A001.mov"));
    EXPECT_NE(first->model().phaseText, QStringLiteral("Ready"));
    EXPECT_EQ(first->progressBar()->value(), 0);

    // The fault is cleared before the held reply is released. The other way round, a request for
    // B001.mov arriving in between could be held as well, and the wait below would time out.
    phone.clearFaults();
    phone.releaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] {
            settle();
            // The size is tested first, so index 1 is read only when it exists. The loop
            // afterwards checks both rows, because the second being ready says nothing of the
            // first.
            return dashboard.transferRows().size() == 2
                && dashboard.transferRows()[1]->model().phaseText == QStringLiteral("Ready");
        },
        20s));
    for (const TransferRow* row : dashboard.transferRows()) {
        EXPECT_EQ(row->model().phaseText, QStringLiteral("Ready"));
        EXPECT_EQ(row->progressBar()->value(), TransferRow::barMaximum);
    }
    EXPECT_EQ(dashboard.headerPill().text(), QStringLiteral("READY"));
    // Nothing of the take is left to fetch, so the action turns off, and the list's symbol changes
    // to the one for complete media.
    EXPECT_FALSE(window->downloadTakeAction()->isEnabled());
    EXPECT_EQ(window->takeList()->takeList()->item(0)->data(ListRowDelegate::symbolRole).toString(),
        QStringLiteral("checkmark.circle.fill"));
}

TEST(DashboardTransfers, DownloadTakeTurnsOffWhenThePhoneSessionExpiresWithNothingElseChanging)
{
    phonesim::PhoneSimulatorConfig config;
    config.address = QStringLiteral("127.0.0.162");
    phonesim::PhoneSimulator phone(config);
    phone.addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 4096, 21));
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(4);
    // Rewrites the phone's pairing reply so that the session ends about four seconds from now
    // instead of at the simulator's own time.
    phone.setPairingReplyEditor([expiresAt](QJsonObject& reply) {
        reply.insert(QStringLiteral("expiresAt"), expiresAt.toString(Qt::ISODate));
    });
    AppStoreServices services = LibraryFolders::pinnedServices();
    // The expiry is a real time of day, so the store has to run on the system clock to reach it.
    services.clock = Clock::system();
    WindowWorld world({}, services);
    ASSERT_TRUE(await(world.store->pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true)));
    const ORVOProject& phoneProject = world.store->library().projects.first();
    world.store->setSelectedProjectID(phoneProject.id);
    world.store->setSelectedTakeID(phoneProject.takes.first().id);
    auto window = world.makeWindow();
    settle();
    // On a slow machine the session may be over already; then only the end
    // is looked at.
    if (QDateTime::currentDateTimeUtc() < expiresAt.addMSecs(-500)) {
        EXPECT_TRUE(window->downloadTakeAction()->isEnabled());
    }
    // Nothing here touches the store or the window while waiting, so the action can turn off only
    // if the application notices the expiry by itself. The limit of 15 seconds leaves ample room
    // after the four.
    EXPECT_TRUE(waitUntil([&] { return !window->downloadTakeAction()->isEnabled(); }, 15s));
    // The store must agree, so that the disabled action reflects its state and not just a repaint.
    EXPECT_FALSE(world.store->canDownloadSelectedTake());
}

TEST(DashboardTransfers, ARowSaysWhyOnUpToTwoLinesThenEndsInAnEllipsis)
{
    const QString reason = QStringLiteral("The phone closed the connection before the clip could be verified; ");
    struct Case {
        QString message;
        int lines;
    };
    // Message and the number of lines it must take up at a width of 276. The reason has 67
    // characters and needs two lines; repeated eight times it has 536 and must still stop at two.
    const Case cases[] = {
        {QString(), 1}, // the line stays
        {QStringLiteral("Verified"), 1},
        {reason, 2},
        {reason.repeated(8), 2},
    };
    for (const Case& c : cases) {
        TransferRow row(TransferRowModel{QStringLiteral("A001.mov"), QStringLiteral("Failed"), 0.5, c.message});
        // `heightForWidth` gives -1 for a widget whose height does not depend on its width; the
        // size hint is used then.
        row.resize(276, row.heightForWidth(276) > 0 ? row.heightForWidth(276) : row.sizeHint().height());
        const QStringList lines = row.messageLabel()->linesAt(276);
        // An empty message may have no lines of text but still counts as one, because the row
        // keeps the space for it.
        EXPECT_EQ(std::max<qsizetype>(1, lines.size()), c.lines) << c.message.toStdString();
        // Only the repeated reason is this long, so it is the one case that must be cut and end in
        // an ellipsis.
        if (c.message.size() > 200) {
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026")));
        }
        // The label's height follows the expected line count: one spacing even when empty, and two
        // for both 67 and 536 characters, so a long reason cannot stretch the row.
        EXPECT_EQ(row.messageLabel()->heightForWidth(276), c.lines * row.messageLabel()->fontMetrics().lineSpacing());
    }
}
