/*
 * Decides which preview streams should run, starts and withdraws their runs through the effects
 * object, and plans a restart after each end. Changes to cameras or selection lead to reconcile,
 * which compares the wanted streams with the active ones. Each run carries a token, and reports
 * whose token is no longer active are ignored. nextRestart tells when runDueRestarts next has
 * something to handle. The methods take no lock, so calls must not overlap.
 */
#include "live/PreviewSchedule.h"

#include "live/LiveLog.h"
#include "live/LivePreviewRoster.h"

#include <algorithm>

namespace orvo {

std::chrono::milliseconds PreviewSchedule::restartDelay(ORVOPreviewProfile profile, bool failed, int failureCount)
{
    if (!failed) {
        return profile == ORVOPreviewProfile::wall ? wallCleanDelay : selectedCleanDelay;
    }
    // The clamp keeps the shift in range. A count of 1 shifts by 0 and gives firstFailureDelay
    // itself; each further failure up to failureCountCap doubles it, until longestFailureDelay
    // limits the result.
    const int doublings = std::clamp(failureCount, 1, failureCountCap) - 1;
    return std::min(firstFailureDelay * (1 << doublings), longestFailureDelay);
}

PreviewSchedule::PreviewSchedule(Clock clock, Effects& effects) : m_clock(std::move(clock)), m_effects(effects)
{ }

void PreviewSchedule::start(const QList<LiveCamera>& cameras)
{
    // Must be set before reconcile, which does nothing while stopped.
    m_running = true;
    m_cameras = cameras;
    reconcile();
}

void PreviewSchedule::update(const QList<LiveCamera>& cameras)
{
    m_cameras = cameras;
    reconcile();
}

void PreviewSchedule::select(const QSet<QString>& cameraIDs)
{
    // Stored even while stopped, so a selection made before start takes effect there.
    m_selectedCameraIDs = cameraIDs;
    reconcile();
}

void PreviewSchedule::stop()
{
    // Planned restarts stay queued but are discarded if they fall due while stopped. Failure
    // counts and legacy preferences survive into the next start.
    m_running = false;
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it) {
        m_effects.withdrawRun(it->token);
    }
    m_active.clear();
}

void PreviewSchedule::reconcile()
{
    if (!m_running) {
        return;
    }
    // Wall time decides which cameras are eligible; restart delays use the monotonic clock, so
    // setting the system time does not shift them.
    const QList<LiveCamera> eligible = LivePreviewRoster::eligible(m_cameras, m_clock.wall());
    // Desired streams in roster order, wall before selected; the first camera
    // of an id decides its host.
    QList<std::pair<PreviewStreamKey, QString>> desired;
    QHash<PreviewStreamKey, QString> desiredHosts;
    QSet<QString> eligibleIDs;
    for (const LiveCamera& camera : eligible) {
        if (eligibleIDs.contains(camera.id)) {
            continue;
        }
        eligibleIDs.insert(camera.id);
        const PreviewStreamKey wall{camera.id, ORVOPreviewProfile::wall};
        desired.append({wall, camera.host});
        desiredHosts.insert(wall, camera.host);
        if (m_selectedCameraIDs.contains(camera.id)) {
            const PreviewStreamKey selected{camera.id, ORVOPreviewProfile::selected};
            desired.append({selected, camera.host});
            desiredHosts.insert(selected, camera.host);
        }
    }

    // Keys are collected first because removeActive erases from m_active, which would invalidate
    // the iterator of this loop.
    QList<PreviewStreamKey> stale;
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it) {
        const auto host = desiredHosts.constFind(it.key());
        // A changed host makes a run stale just as a lost camera or selection does; the loop
        // further down then starts the stream again on the new host.
        if (host == desiredHosts.cend() || *host != it->host) {
            stale.append(it.key());
        }
    }
    // A stale run is not interrupted here: it is withdrawn, notices, and its
    // end is ignored. Its single-frame preference stays.
    for (const PreviewStreamKey& key : stale) {
        removeActive(key);
        m_failureCounts.remove(key);
    }

    // Posted after the stale runs are withdrawn, so they can add no frames behind it, and before
    // new runs start, so their frames follow it.
    m_effects.post(PreviewRetainUpdate{eligibleIDs});

    // Includes a stream waiting out its restart delay: it starts now, with
    // its failure count kept.
    for (const auto& [key, host] : desired) {
        if (!m_active.contains(key)) {
            startWorker(key, host);
        }
    }
}

void PreviewSchedule::startWorker(const PreviewStreamKey& key, const QString& host)
{
    if (!m_running) {
        return;
    }
    // Withdrawing any earlier run first keeps at most one active run per stream.
    removeActive(key);
    const quint64 token = ++m_lastToken;
    // Entered before startRun, so even a report made during that call finds its token active.
    m_active.insert(key, Worker{token, host});
    m_effects.startRun(key, host, token, prefersLegacy(key, host));
}

void PreviewSchedule::removeActive(const PreviewStreamKey& key)
{
    const auto it = m_active.constFind(key);
    if (it != m_active.cend()) {
        // The token is copied because the erase invalidates the iterator. The entry goes first, so
        // the run no longer counts as current when withdrawRun is called.
        const quint64 token = it->token;
        m_active.erase(it);
        m_effects.withdrawRun(token);
    }
}

bool PreviewSchedule::prefersLegacy(const PreviewStreamKey& key, const QString& host) const
{
    const auto it = m_legacyPreferences.constFind(key);
    // A preference holds only for the host it was learnt from and until its deadline. An expired
    // entry may stay in the map without effect.
    return it != m_legacyPreferences.cend() && it->host == host && it->until > m_clock.monotonic();
}

bool PreviewSchedule::isCurrent(const PreviewStreamKey& key, quint64 token) const
{
    const auto it = m_active.constFind(key);
    return m_running && it != m_active.cend() && it->token == token;
}

std::optional<std::pair<quint64, QString>> PreviewSchedule::activeRun(const PreviewStreamKey& key) const
{
    const auto it = m_active.constFind(key);
    if (it == m_active.cend()) {
        return std::nullopt;
    }
    return std::pair{it->token, it->host};
}

void PreviewSchedule::frame(
    const PreviewStreamKey& key, quint64 token, const QImage& image, ORVOPreviewClient::Transport transport)
{
    if (!isCurrent(key, token)) {
        return;
    }
    // One frame clears the count, so the next failure waits only the first delay again.
    m_failureCounts.insert(key, 0);
    // A frame over the persistent transport shows that it works here, so the next run is not told
    // to prefer legacy.
    if (transport == ORVOPreviewClient::Transport::persistent) {
        m_legacyPreferences.remove(key);
    }
    m_effects.post(PreviewFrameUpdate{key, image, transport});
}

void PreviewSchedule::finished(
    const PreviewStreamKey& key, const QString& host, quint64 token, const PreviewRun::End& end)
{
    const auto it = m_active.constFind(key);
    // The end of a replaced run carries an old token and must not remove its successor.
    if (it == m_active.cend() || it->token != token) {
        return;
    }
    removeActive(key);
    // The camera may have gone offline, changed host or lost its selection meanwhile. Then no
    // restart is planned and the failure count stays untouched.
    if (!m_running || !isWanted(key, host)) {
        return;
    }
    const auto* transport = std::get_if<ORVOPreviewClient::Transport>(&end);
    const auto* error = std::get_if<ORVOPreviewError>(&end);
    const TimePoint now = m_clock.monotonic();
    // A run that ended over legacy makes later runs on this host prefer it until the probe
    // interval has passed; after that persistent gets another chance.
    if (transport != nullptr && *transport == ORVOPreviewClient::Transport::legacy) {
        m_legacyPreferences.insert(key, LegacyPreference{host, now + ORVOPreviewClient::legacyProbeInterval});
    }
    // A stored count of 2 becomes 3 on failure, up to the cap; a clean end resets it to 0.
    const int count = error != nullptr ? std::min(m_failureCounts.value(key, 0) + 1, failureCountCap) : 0;
    m_failureCounts.insert(key, count);
    if (error != nullptr) {
        m_effects.post(PreviewErrorUpdate{key, error->errorDescription()});
    }
    const auto delay = restartDelay(key.profile, error != nullptr, count);
    qCDebug(liveLog).nospace().noquote() << "Preview " << rawValue(key.profile) << " stream of camera " << key.cameraID
                                         << (error != nullptr ? " failed (" + error->errorDescription() + ")"
                                                              : " ended")
                                         << "; next run in " << delay.count() << " ms";
    // The host is kept with the restart so that a camera that has moved by then is not contacted
    // at its old address.
    m_restarts.emplace(now + delay, Restart{key, host});
}

std::optional<PreviewSchedule::TimePoint> PreviewSchedule::nextRestart() const
{
    if (m_restarts.empty()) {
        return std::nullopt;
    }
    return m_restarts.begin()->first;
}

void PreviewSchedule::runDueRestarts()
{
    const TimePoint now = m_clock.monotonic();
    while (!m_restarts.empty() && m_restarts.begin()->first <= now) {
        // Copied because the erase on the next line destroys the entry.
        const Restart restart = m_restarts.begin()->second;
        m_restarts.erase(m_restarts.begin());
        // reconcile may have started the stream during the delay; the restart is then dropped, not
        // used to replace the running one.
        if (m_running && !m_active.contains(restart.key) && isWanted(restart.key, restart.host)) {
            startWorker(restart.key, restart.host);
        }
    }
}

bool PreviewSchedule::isWanted(const PreviewStreamKey& key, const QString& host) const
{
    const auto camera = std::find_if(m_cameras.cbegin(), m_cameras.cend(),
        [&](const LiveCamera& candidate) { return candidate.id == key.cameraID; });
    // Online state is judged afresh at each call, so a camera that went silent during a delay is
    // not restarted when it falls due.
    if (camera == m_cameras.cend() || camera->host != host || !camera->isOnline(m_clock.wall())
        || LivePreviewRoster::isDirectorRole(camera->role)) {
        return false;
    }
    return key.profile == ORVOPreviewProfile::wall || m_selectedCameraIDs.contains(key.cameraID);
}

} // namespace orvo
