/*
 * Worker threads take clip indices in order from m_next, do the file work unlocked, and store each
 * result under m_mutex for outcome() to collect. A failure lowers m_last, which ends the handing
 * out of later clips and stops those already running. Clips up to the first failure are never
 * stopped, so waiting for them ends.
 */
#include "export/ClipFileChecks.h"

#include "export/DriftEngine.h"
#include "model/DigestText.h"

#include <QThread>

#include <algorithm>

namespace orvo::DriftEngine {

namespace {

// A digest holds a ring of four 1 MiB read buffers.
constexpr qsizetype bufferBytesPerClip = qsizetype(4) << 20;
constexpr qsizetype bufferBudget = qsizetype(64) << 20;

ClipFileChecks::Outcome check(const ClipFileChecks::Clip& clip, std::stop_token stop)
{
    ClipFileChecks::Outcome outcome;
    try {
        outcome.digest = sha256(clip.path, std::move(stop));
        if (outcome.digest.isEmpty())
            return outcome; // stopped: nobody asks for it
        outcome.digestMatches = digest::storedMatchesComputed(clip.storedDigest, outcome.digest);
        if (outcome.digestMatches)
            outcome.media = mediaInfo(clip.path);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace

ClipFileChecks::ClipFileChecks(QList<Clip> clips, int workers)
    : m_clips(std::move(clips)), m_outcomes(size_t(m_clips.size())), m_stops(size_t(m_clips.size())),
      m_last(m_clips.size() - 1)
{
    const qsizetype count = std::min<qsizetype>(std::max(workers, 1), m_clips.size());
    m_workers.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_workers.emplace_back([this] { work(); });
}

ClipFileChecks::~ClipFileChecks()
{
    stopAfter(-1);
    m_workers.clear();
}

int ClipFileChecks::workersFor(qsizetype clipCount)
{
    const qsizetype cores = std::max(QThread::idealThreadCount(), 1);
    // At most 64 / 4 = 16 threads: 32 cores and 20 clips give 16, and no clips still give 1.
    return int(std::max<qsizetype>(std::min({cores, clipCount, bufferBudget / bufferBytesPerClip}), 1));
}

const ClipFileChecks::Outcome& ClipFileChecks::outcome(qsizetype index)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_outcomes[size_t(index)].has_value(); });
    // The reference outlives the lock because a slot is written once and the vector never resizes.
    return *m_outcomes[size_t(index)];
}

void ClipFileChecks::work()
{
    for (;;) {
        qsizetype index = 0;
        std::stop_token stop;
        {
            const std::lock_guard lock(m_mutex);
            if (m_next > m_last)
                return;
            index = m_next++;
            stop = m_stops[size_t(index)].get_token();
        }
        Outcome outcome = check(m_clips[index], stop);
        // A stopped clip has no matching digest and would look failed. This is read before the
        // outcome is moved away.
        const bool failed = !stop.stop_requested() && outcome.failed();
        {
            const std::lock_guard lock(m_mutex);
            m_outcomes[size_t(index)] = std::move(outcome);
        }
        // Outside the lock above, as stopAfter() takes the same non-recursive mutex.
        if (failed)
            stopAfter(index);
        m_done.notify_all();
    }
}

void ClipFileChecks::stopAfter(qsizetype index)
{
    const std::lock_guard lock(m_mutex);
    // The limit only moves down: after clip 2 fails, a failure of clip 5 changes nothing.
    if (index >= m_last)
        return;
    m_last = index;
    for (qsizetype later = index + 1; later < m_next; ++later)
        m_stops[size_t(later)].request_stop();
}

} // namespace orvo::DriftEngine
