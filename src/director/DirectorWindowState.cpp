/*
 * Holds one window's state and reacts to changes in the shared live list, its liveness tick, the
 * stored policy and the window's own timeline. Each of these triggers leads to runWatchers, which
 * compares a fresh snapshot with m_watched and runs the resulting actions until a round finds no
 * difference. Setters ignore equal values, which lets those rounds come to rest. Watchers do
 * nothing before windowShown or after windowGone, and m_runningWatchers keeps a reaction from
 * starting a nested run.
 */
#include "director/DirectorWindowState.h"

#include "director/DirectorCameraRules.h"
#include "director/DirectorLogging.h"
#include "director/PreviewPolicySetting.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"

namespace orvo {

namespace {
// Each round runs the reactions to one set of changes; a reaction's own
// change (Preview filled in by the synchronisation) needs one more round.
// More than a few rounds would mean two reactions undo each other.
constexpr int maximumWatcherRounds = 8;
} // namespace

// The take id is computed from m_clock, not from the parameter, which has been moved from by then.
// This relies on m_clock being declared before m_plannedTakeID, since members are initialised in
// declaration order.
DirectorWindowState::DirectorWindowState(
    DirectorSharedObjects shared, std::unique_ptr<PreviewStreamSource> previews, Clock clock, QObject* parent)
    : QObject(parent), m_shared(std::move(shared)), m_previews(std::move(previews)), m_clock(std::move(clock)),
      m_plannedTakeID(defaultTakeID(m_clock.wall()))
{
    Q_ASSERT(m_previews);
    LiveCameraDiscovery* live = &m_shared.liveDiscovery;
    connect(live, &LiveCameraDiscovery::camerasChanged, this, [this] {
        runWatchers();
        emit liveCamerasChanged();
    });
    connect(live, &LiveCameraDiscovery::livenessTickChanged, this, [this] {
        runWatchers();
        emit liveCamerasChanged();
    });
    connect(live, &LiveCameraDiscovery::isActiveScanningChanged, this, &DirectorWindowState::isActiveScanningChanged);
    // The policy object is shared, so a change made through another window arrives here too.
    connect(&m_shared.previewPolicy, &PreviewPolicySetting::rawChanged, this, [this] {
        runWatchers();
        emit previewNetworkPolicyChanged();
    });
}

DirectorWindowState::~DirectorWindowState()
{
    // Covers destruction without a preceding close; after a close it returns early because m_shown
    // is already false.
    windowGone();
}

void DirectorWindowState::openWindow(const QString& sceneID) const
{
    // The callback may be left unset, and calling an empty std::function would throw.
    if (m_shared.openWindow)
        m_shared.openWindow(sceneID);
}

QString DirectorWindowState::previewNetworkPolicyRaw() const
{
    return m_shared.previewPolicy.raw();
}

void DirectorWindowState::setPlanState(DirectorPlanState state)
{
    if (state == m_planState)
        return;
    m_planState = state;
    emit planStateChanged();
}

void DirectorWindowState::setPlannedTakeID(const QString& id)
{
    if (id == m_plannedTakeID)
        return;
    m_plannedTakeID = id;
    emit plannedTakeIDChanged();
}

void DirectorWindowState::setTimeline(const LiveEditTimeline& timeline)
{
    // Besides saving a signal, this check stops synchronizeCameras from causing another change
    // when it stores an unchanged timeline.
    if (timeline == m_timeline)
        return;
    m_timeline = timeline;
    emit timelineChanged();
    // Listeners hear of the new timeline before the previews react to it. When a reaction made the
    // change, this call returns at once and the loop already running picks it up in its next
    // round.
    runWatchers();
}

void DirectorWindowState::setFadeDuration(double seconds)
{
    if (seconds == m_fadeDuration)
        return;
    m_fadeDuration = seconds;
    emit fadeDurationChanged();
}

void DirectorWindowState::setAudioChannels(const QList<AudioChannelState>& channels)
{
    if (channels == m_audioChannels)
        return;
    m_audioChannels = channels;
    emit audioChannelsChanged();
}

void DirectorWindowState::setInspectorTab(DirectorInspectorTab tab)
{
    if (tab == m_inspectorTab)
        return;
    m_inspectorTab = tab;
    emit inspectorTabChanged();
}

void DirectorWindowState::setPreviewNetworkPolicy(ORVOPreviewNetworkPolicy policy)
{
    // No signal is emitted here: the window keeps no copy of the policy and announces a change
    // from its rawChanged handler.
    m_shared.previewPolicy.setPolicy(policy);
}

const QList<LiveCamera>& DirectorWindowState::liveCameras() const
{
    return m_shared.liveDiscovery.cameras();
}

QList<LiveCamera> DirectorWindowState::cameraWallCameras() const
{
    return director::cameraWallCameras(liveCameras(), now());
}

QList<LiveCamera> DirectorWindowState::onlineCameras() const
{
    return director::onlineCameras(liveCameras(), now());
}

QList<LiveCamera> DirectorWindowState::policyCameras() const
{
    return director::policyCameras(liveCameras(), m_timeline, now());
}

ORVOPreviewNetworkPolicy DirectorWindowState::effectivePreviewPolicy() const
{
    return director::effectivePreviewPolicy(liveCameras(), m_timeline, previewNetworkPolicyRaw(), now());
}

std::optional<LiveCamera> DirectorWindowState::selectedCamera() const
{
    return director::selectedCamera(liveCameras(), m_timeline);
}

QString DirectorWindowState::defaultTakeID(const QDateTime& now)
{
    return director::defaultTakeID(now);
}

void DirectorWindowState::synchronizeCameras()
{
    // Works on copies so that the results go through the setters, which compare them with the
    // current state and signal only real changes.
    LiveEditTimeline timeline = m_timeline;
    QList<AudioChannelState> channels = m_audioChannels;
    director::synchronizeCameras(liveCameras(), now(), timeline, channels);
    if (timeline.previewCameraID != m_timeline.previewCameraID)
        qCDebug(lcDirector) << "Preview set to the first online camera" << *timeline.previewCameraID;
    // Stored before the timeline, because setTimeline can run the watchers and notify listeners,
    // which should find the matching audio channels.
    setAudioChannels(channels);
    setTimeline(timeline);
}

void DirectorWindowState::synchronizePreviewProfiles()
{
    // The selection depends on the resolved policy, and so on the live list, the timeline, the
    // stored text and the current time.
    m_previews->select(director::selectedPreviewCameraIDs(m_timeline, effectivePreviewPolicy()));
}

void DirectorWindowState::windowShown()
{
    if (m_shown)
        return;
    m_shown = true;
    // The appearance actions do the initial work; the watchers start from
    // what they leave behind.
    m_runningWatchers = true;
    qCDebug(lcDirector) << "window shown; starting previews for" << liveCameras().size() << "cameras";
    // The order matters: synchronising may fill in Preview, which the profile selection at the end
    // reads, and the streams are started before a selection is made among them.
    synchronizeCameras();
    m_previews->start(liveCameras());
    synchronizePreviewProfiles();
    // Taken after the initial work; an earlier baseline would make the first watcher run repeat
    // that work as if it were a change.
    m_watched = watchedNow();
    m_runningWatchers = false;
}

void DirectorWindowState::windowGone()
{
    if (!m_shown)
        return;
    // Cleared before stopping, so a signal raised meanwhile runs no watchers. The rest of the
    // state stays, and a later windowShown starts the previews again.
    m_shown = false;
    qCDebug(lcDirector) << "window gone; stopping its previews";
    m_previews->stop();
}

DirectorWatchedValues DirectorWindowState::watchedNow() const
{
    return DirectorWatchedValues::of(
        liveCameras(), m_shared.liveDiscovery.livenessTick(), m_timeline, previewNetworkPolicyRaw());
}

void DirectorWindowState::runWatchers()
{
    // A reaction's own changes are picked up by the round after it.
    if (!m_shown || m_runningWatchers)
        return;
    m_runningWatchers = true;
    // For example, a new camera makes round one synchronise the cameras; if that fills in Preview,
    // round two sees the changed id and selects profiles, and round three stops if nothing else
    // differs.
    for (int round = 0; round < maximumWatcherRounds; ++round) {
        const DirectorWatchedValues current = watchedNow();
        const QList<DirectorWatchedValues::Action> actions = DirectorWatchedValues::actionsFor(m_watched, current);
        // Stored before the actions run, so that whatever they change shows up as a difference in
        // the next round. Storing it afterwards from a new snapshot would hide those changes.
        m_watched = current;
        if (actions.isEmpty())
            break;
        for (const DirectorWatchedValues::Action action : actions) {
            switch (action) {
            case DirectorWatchedValues::Action::synchronizeCameras:
                synchronizeCameras();
                break;
            case DirectorWatchedValues::Action::updatePreviews:
                m_previews->update(liveCameras());
                break;
            case DirectorWatchedValues::Action::synchronizePreviewProfiles:
                synchronizePreviewProfiles();
                break;
            }
        }
        // Reached only when the last permitted round still had actions. The loop then ends, and
        // changes made by that round wait for the next trigger.
        if (round + 1 == maximumWatcherRounds)
            qCWarning(lcDirector) << "window reactions did not settle";
    }
    m_runningWatchers = false;
}

} // namespace orvo
