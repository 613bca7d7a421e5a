/*
 * Checks how a window state turns camera list changes, timeline edits and policy changes into
 * preview calls, and how the policy text is stored. A test room supplies fake cameras, a clock
 * moved by hand and one policy setting shared by its windows, while timeline and audio channels
 * belong to each window. Calls go into one record per window, in order, so tests compare whole
 * sequences and clear the record before each new step. A window reacts only between windowShown
 * and windowGone or its destruction.
 */
#include "DirectorHubSupport.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using test::channelIDs;
using test::DirectorTestRoom;
using test::PreviewCall;
using test::RecordingPreviews;
using test::selected;
using test::started;
using test::stopped;
using test::updated;

using Calls = std::vector<PreviewCall>;

// Shared ownership lets a test read the record after the window that wrote to it has been
// destroyed.
RecordingPreviews::Record newRecord()
{
    return std::make_shared<Calls>();
}

// Serves in two ways: the whole object is passed as extra status fields when a camera is added, or
// just its inner value is set on a camera already running. Two online cameras with this report
// make the automatic policy resolve to performance; cameras without it leave it at conservative.
QJsonObject fastLink()
{
    return QJsonObject{
        {"previewCapabilities", QJsonObject{{"v", 1}, {"link", QJsonObject{{"bandGHz", 5.2}, {"usableMbps", 80}}}}}};
}

TEST(DirectorWindowState, StartsEmptyWithAProposedTakeAndNoCallsUntilShown)
{
    DirectorTestRoom room;
    ASSERT_TRUE(room.liveDiscovery->isListening());
    room.addCamera("127.0.14.2", "cam-a", "Alpha");
    auto record = newRecord();
    auto window = room.openWindow(record);

    EXPECT_EQ(window->planState(), DirectorPlanState::idle);
    EXPECT_EQ(window->plannedTakeID(), "take-20240501-100000");
    EXPECT_EQ(window->timeline(), LiveEditTimeline());
    EXPECT_EQ(window->fadeDuration(), 1.0);
    EXPECT_TRUE(window->audioChannels().isEmpty());
    EXPECT_EQ(window->inspectorTab(), DirectorInspectorTab::session);
    EXPECT_EQ(window->previewNetworkPolicyRaw(), "automatic");

    // Not on screen yet: the list changes but nothing reacts.
    room.addCamera("127.0.14.3", "cam-b", "Bravo");
    // A call that must not happen can't be waited for, so the event loop runs for a short while to
    // let a late reaction show itself.
    test::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(record->empty());
    EXPECT_TRUE(window->audioChannels().isEmpty());
    // The proposal stays the one made with the window.
    room.clock.advance(std::chrono::minutes(3));
    EXPECT_EQ(window->plannedTakeID(), "take-20240501-100000");
}

TEST(DirectorWindowState, ShownSynchronisesStartsAndSelectsInThatOrder)
{
    DirectorTestRoom room;
    room.addCamera("127.0.14.4", "cam-d", "Director phone", {}, "director");
    room.addCamera("127.0.14.5", "cam-b", "Bravo");
    room.addCamera("127.0.14.6", "cam-a", "Alpha");
    auto record = newRecord();
    auto window = room.openWindow(record);
    // Attached before windowShown, since a spy counts only signals sent after it was made.
    QSignalSpy timelineChanges(window.get(), &DirectorWindowState::timelineChanged);

    window->windowShown();
    // Alpha is first of the live list (sorted by name) that is no Director.
    EXPECT_EQ(*record, (Calls{started({"cam-a", "cam-b", "cam-d"}), selected({"cam-a"})}));
    EXPECT_EQ(window->timeline().previewCameraID, "cam-a");
    EXPECT_EQ(timelineChanges.count(), 1);
    // The Director phone cam-d is in the live list and was started with the rest, but gets no
    // audio strip and no place on the camera wall. That is why three IDs are live while the two
    // lists below hold two.
    EXPECT_EQ(channelIDs(window->audioChannels()), (QStringList{"cam-a", "cam-b"}));
    EXPECT_EQ(window->selectedCamera()->name, "Alpha");
    EXPECT_EQ(test::liveIDs(*room.liveDiscovery).size(), 3);
    EXPECT_EQ(window->cameraWallCameras().size(), 2);
    EXPECT_EQ(window->onlineCameras().size(), 2);
    // The stored policy is automatic and neither camera reports a link, so it resolves to the
    // conservative choice.
    EXPECT_EQ(window->effectivePreviewPolicy(), ORVOPreviewNetworkPolicy::conservative24GHz);

    // A second show (restored from the dock, say) starts nothing again.
    window->windowShown();
    EXPECT_EQ(record->size(), 2u);
}

TEST(DirectorWindowState, EachWatcherRunsOnlyOnARealChangeOfItsValue)
{
    DirectorTestRoom room;
    auto& alpha = room.addCamera("127.0.14.7", "cam-a", "Alpha", {{"battery", 80}});
    auto record = newRecord();
    auto window = room.openWindow(record);
    window->windowShown();
    record->clear();
    const auto discovery = room.liveDiscovery.get();
    // Builds a condition for sendAndWait. The list is tested for emptiness first because front()
    // on an empty list is undefined.
    auto batteryIs = [&](int value) {
        return [discovery, value] {
            return !discovery->cameras().isEmpty() && discovery->cameras().front().battery == value;
        };
    };

    // The same status again: the list is republished unchanged.
    QSignalSpy republished(discovery, &LiveCameraDiscovery::camerasChanged);
    alpha.sendStatus();
    ASSERT_TRUE(test::waitUntil([&] { return republished.count() > 0; }));
    // The republished signal has arrived; the extra turn of the event loop catches preview calls
    // that might follow it.
    test::spin(std::chrono::milliseconds(10));
    EXPECT_EQ(*record, Calls{});

    // A changed record: the previews get the list, nothing else runs.
    alpha.setStatusValue("battery", 79);
    ASSERT_TRUE(room.sendAndWait(alpha, batteryIs(79)));
    EXPECT_EQ(*record, Calls{updated({"cam-a"})});

    // Changed capabilities: update, then a new selection.
    record->clear();
    // setStatusValue takes the key separately, so only the inner object is passed, not the wrapper
    // that fastLink returns.
    alpha.setStatusValue("previewCapabilities", fastLink().value("previewCapabilities"));
    ASSERT_TRUE(
        room.sendAndWait(alpha, [&] { return discovery->cameras().front().previewCapabilities.isAdvertised(); }));
    EXPECT_EQ(*record, (Calls{updated({"cam-a"}), selected({"cam-a"})}));

    // A changed transport report: the same pair.
    record->clear();
    alpha.setStatusValue("previewTransport", QJsonObject{{"modes", QJsonArray{4}}, {"codec", "jpeg"}});
    ASSERT_TRUE(room.sendAndWait(alpha, [&] { return discovery->cameras().front().previewTransport.isAdvertised(); }));
    EXPECT_EQ(*record, (Calls{updated({"cam-a"}), selected({"cam-a"})}));

    // A camera joins: the strips are rebuilt and the previews get the list;
    // the capability and transport lists grew, so each reselects.
    record->clear();
    room.addCamera("127.0.14.8", "cam-b", "Bravo");
    EXPECT_EQ(*record, (Calls{updated({"cam-a", "cam-b"}), selected({"cam-a"}), selected({"cam-a"})}));
    EXPECT_EQ(channelIDs(window->audioChannels()), (QStringList{"cam-a", "cam-b"}));
    // The newcomer doesn't displace the camera already in Preview, which is why both selections
    // above still name only cam-a.
    EXPECT_EQ(window->timeline().previewCameraID, "cam-a");
}

TEST(DirectorWindowState, EveryLivenessTickUpdatesThePreviewsAndNothingElse)
{
    DirectorTestRoom room(std::chrono::milliseconds(15));
    room.addCamera("127.0.14.9", "cam-a", "Alpha");
    auto record = newRecord();
    auto window = room.openWindow(record);
    window->windowShown();
    // The baseline is read just before the record is cleared, so the ticks and the updates are
    // counted from the same point.
    const quint64 firstTick = room.liveDiscovery->livenessTick();
    record->clear();
    ASSERT_TRUE(test::waitUntil([&] { return room.liveDiscovery->livenessTick() >= firstTick + 4; }));
    const quint64 ticks = room.liveDiscovery->livenessTick() - firstTick;
    test::spin(std::chrono::milliseconds(1));
    // The clock stands still, so no record changes: one update per tick.
    const auto updates = std::count(record->begin(), record->end(), updated({"cam-a"}));
    // One more tick may fire during the last spin, after ticks was read. With ticks at 4, both 4
    // and 5 updates are accepted, but 3 would mean a tick was missed.
    EXPECT_GE(static_cast<quint64>(updates), ticks);
    EXPECT_LE(static_cast<quint64>(updates), ticks + 1);
    // If updates make up the whole record, no start, selection or stop slipped in between them.
    EXPECT_EQ(static_cast<size_t>(updates), record->size());
}

TEST(DirectorWindowState, TakesAndThePolicyReselectAndOnlineReturnDoesNotFillPreview)
{
    DirectorTestRoom room;
    room.addCamera("127.0.14.10", "cam-a", "Alpha", fastLink());
    auto& bravo = room.addCamera("127.0.14.11", "cam-b", "Bravo", fastLink());
    auto record = newRecord();
    auto window = room.openWindow(record);
    window->windowShown();
    record->clear();
    const QDateTime now = room.clock.now();

    // Without a session a take is refused and nothing is stored.
    EXPECT_FALSE(window->editTimeline([&](LiveEditTimeline& t) { return t.take(DirectorTransition::cut, 0, now); }));
    EXPECT_TRUE(record->empty());

    // Starting a session changes the timeline but neither camera slot, so no selection follows.
    window->editTimeline([&](LiveEditTimeline& t) { t.start(now); });
    EXPECT_TRUE(record->empty());
    // Both slots change: one selection per slot watcher.
    ASSERT_TRUE(window->editTimeline([&](LiveEditTimeline& t) { return t.take(DirectorTransition::cut, 0, now); }));
    EXPECT_EQ(window->timeline().programCameraID, "cam-a");
    EXPECT_EQ(window->timeline().previewCameraID, std::nullopt);
    // Program goes from empty to cam-a and Preview from cam-a to empty. Both watchers run after
    // the whole edit is stored, so each sees the same final state and the two calls are equal.
    EXPECT_EQ(*record, (Calls{selected({"cam-a"}), selected({"cam-a"})}));

    record->clear();
    window->editTimeline([](LiveEditTimeline& t) { t.selectPreview("cam-b"); });
    // Both monitor cameras online and fast: automatic resolves to performance.
    EXPECT_EQ(window->effectivePreviewPolicy(), ORVOPreviewNetworkPolicy::performance5GHz);
    // Only the Preview slot changed, so there is one selection, now holding Program and Preview
    // together.
    EXPECT_EQ(*record, (Calls{selected({"cam-a", "cam-b"})}));

    record->clear();
    window->setPreviewNetworkPolicy(ORVOPreviewNetworkPolicy::conservative24GHz);
    // Under the conservative policy the selection shrinks to the Preview camera; cam-a stays in
    // Program but is no longer selected.
    EXPECT_EQ(*record, (Calls{selected({"cam-b"})}));
    // Storing the same policy again changes nothing.
    window->setPreviewNetworkPolicy(ORVOPreviewNetworkPolicy::conservative24GHz);
    EXPECT_EQ(record->size(), 1u);

    // Cameras go silent; on their return nothing fills the emptied Preview.
    window->editTimeline([](LiveEditTimeline& t) { t.previewCameraID.reset(); });
    // No status arrives while the clock jumps ten seconds, so both cameras count as offline
    // although they remain in the list.
    room.clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(window->onlineCameras().isEmpty());
    record->clear();
    // Only bravo reports again, so the online count goes from 0 to 1, not back to 2.
    ASSERT_TRUE(room.sendAndWait(bravo, [&] { return window->onlineCameras().size() == 1; }));
    EXPECT_EQ(window->timeline().previewCameraID, std::nullopt);
    // The silent cam-a is still listed, so the update names both. No selection follows, since
    // neither slot changed.
    EXPECT_EQ(*record, (Calls{updated({"cam-a", "cam-b"})}));
}

TEST(DirectorWindowState, OnePolicyChangeReselectsInEveryWindowWhileTheirOwnStateStaysApart)
{
    DirectorTestRoom room;
    room.addCamera("127.0.14.12", "cam-a", "Alpha");
    room.addCamera("127.0.14.13", "cam-b", "Bravo");
    auto firstRecord = newRecord();
    auto secondRecord = newRecord();
    auto first = room.openWindow(firstRecord);
    auto second = room.openWindow(secondRecord);
    first->windowShown();
    second->windowShown();

    const QDateTime now = room.clock.now();
    // Leaves the first window with cam-a in Program and cam-b in Preview, while the second has no
    // session and keeps cam-a in Preview. The policy change below therefore gives each a different
    // selection.
    first->editTimeline([&](LiveEditTimeline& t) {
        t.start(now);
        t.take(DirectorTransition::fade, 1.0, now);
        t.selectPreview("cam-b");
    });
    // The list is edited as a copy and takes effect only when handed back through
    // setAudioChannels.
    QList<AudioChannelState> tuned = second->audioChannels();
    tuned[0].gain = 0.2;
    second->setAudioChannels(tuned);
    firstRecord->clear();
    secondRecord->clear();

    // Set through the second window, yet the first must react too, because both read the room's
    // one setting.
    second->setPreviewNetworkPolicy(ORVOPreviewNetworkPolicy::performance5GHz);
    EXPECT_EQ(*firstRecord, (Calls{selected({"cam-a", "cam-b"})}));
    EXPECT_EQ(*secondRecord, (Calls{selected({"cam-a"})}));
    EXPECT_EQ(first->previewNetworkPolicyRaw(), "performance5GHz");
    // A fresh QSettings shows that the choice reached the store and isn't just held by the window.
    EXPECT_EQ(QSettings().value(PreviewPolicySetting::settingsKey).toString(), "performance5GHz");

    EXPECT_EQ(first->timeline().events.size(), 2);
    EXPECT_FALSE(second->timeline().isRunning());
    EXPECT_EQ(second->timeline().previewCameraID, "cam-a");
    EXPECT_EQ(first->audioChannels()[0].gain, AudioChannelState::defaultGain);
    EXPECT_EQ(second->audioChannels()[0].gain, 0.2);
}

TEST(DirectorWindowState, GoneOrDestroyedStopsItsOwnPreviewsOnly)
{
    DirectorTestRoom room;
    auto& alpha = room.addCamera("127.0.14.14", "cam-a", "Alpha", {{"battery", 50}});
    auto closedRecord = newRecord();
    auto keptRecord = newRecord();
    auto closed = room.openWindow(closedRecord);
    auto kept = room.openWindow(keptRecord);
    closed->windowShown();
    kept->windowShown();
    closedRecord->clear();
    keptRecord->clear();

    closed->windowGone();
    EXPECT_EQ(*closedRecord, Calls{stopped()});
    EXPECT_TRUE(keptRecord->empty());
    // A window that is gone no longer reacts.
    alpha.setStatusValue("battery", 49);
    // The window still shown proves that the change really went round: its record gains an update
    // while the closed one stays as it was.
    ASSERT_TRUE(room.sendAndWait(alpha, [&] { return room.liveDiscovery->cameras().front().battery == 49; }));
    EXPECT_EQ(*closedRecord, Calls{stopped()});
    EXPECT_EQ(*keptRecord, Calls{updated({"cam-a"})});
    closed.reset();
    // windowGone already stopped the previews, so the destructor must not stop them again.
    EXPECT_EQ(closedRecord->size(), 1u);

    // Destroying a shown window stops its previews before they go.
    kept.reset();
    EXPECT_EQ(keptRecord->back(), stopped());
}

TEST(PreviewPolicySetting, StoredTextIsKeptAsItIsAndReadAsAPolicy)
{
    DirectorTestRoom room;
    EXPECT_EQ(room.previewPolicy->raw(), "automatic");
    // With nothing stored, raw() answers "automatic" without writing that default to the settings.
    EXPECT_FALSE(QSettings().contains(PreviewPolicySetting::settingsKey));

    struct Case {
        const char* stored;
        ORVOPreviewNetworkPolicy policy;
    };
    // Only the exact spellings of the three policies are recognised. A text such as "5 GHz
    // Performance" reads as automatic, though raw() still returns it unchanged.
    const Case cases[] = {
        {"automatic", ORVOPreviewNetworkPolicy::automatic},
        {"performance5GHz", ORVOPreviewNetworkPolicy::performance5GHz},
        {"conservative24GHz", ORVOPreviewNetworkPolicy::conservative24GHz},
        {"Auto", ORVOPreviewNetworkPolicy::automatic},
        {"5 GHz Performance", ORVOPreviewNetworkPolicy::automatic},
        {"", ORVOPreviewNetworkPolicy::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QSettings().setValue(PreviewPolicySetting::settingsKey, QString::fromLatin1(c.stored));
        // Built after the value is written, and anew for each case, so no text read earlier can
        // carry over.
        PreviewPolicySetting setting;
        EXPECT_EQ(setting.raw(), QString::fromLatin1(c.stored));
        EXPECT_EQ(setting.policy(), c.policy);
        // Reading never rewrites what is stored.
        EXPECT_EQ(QSettings().value(PreviewPolicySetting::settingsKey).toString(), QString::fromLatin1(c.stored));
    }

    PreviewPolicySetting setting;
    QSignalSpy changes(&setting, &PreviewPolicySetting::rawChanged);
    setting.setPolicy(ORVOPreviewNetworkPolicy::performance5GHz);
    setting.setPolicy(ORVOPreviewNetworkPolicy::performance5GHz);
    // The second call sets the value already held, so two calls give one signal.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(PreviewPolicySetting().raw(), "performance5GHz");
}

} // namespace
} // namespace orvo
