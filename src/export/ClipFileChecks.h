#pragma once

#include "export/MediaInfo.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvo::DriftEngine {

// The file work of an export's clips, run ahead on several threads while
// the export judges the clips one by one in take order: each clip's digest
// and, when it matches the stored one, its media inspection. Clips are
// started in take order, so the clip judged next is never left waiting
// behind later ones. Once a clip has failed no later clip can matter, so
// later work stops between reads and none is started.
class ClipFileChecks {
public:
    struct Clip {
        QString path;
        QString storedDigest;
    };

    struct Outcome {
        QString digest; // computed, lower case
        bool digestMatches = false;
        std::optional<MediaInfo> media; // when the digest matched
        std::exception_ptr error; // of the digest or the inspection, unchanged

        bool failed() const { return error || !digestMatches; }
    };

    // Starts the work on `workers` threads at most (at least one).
    ClipFileChecks(QList<Clip> clips, int workers);
    // Stops what still runs, between two reads, and waits for it.
    ~ClipFileChecks();
    ClipFileChecks(const ClipFileChecks&) = delete;
    ClipFileChecks& operator=(const ClipFileChecks&) = delete;

    // The outcome of clip `index`, once there. Only for clips up to the
    // first that failed.
    const Outcome& outcome(qsizetype index);

    // The threads for `clipCount` clips: one per core, within a budget for
    // the read buffers.
    static int workersFor(qsizetype clipCount);

private:
    void work();
    void stopAfter(qsizetype index);

    const QList<Clip> m_clips;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::optional<Outcome>> m_outcomes;
    std::vector<std::stop_source> m_stops;
    qsizetype m_next = 0;
    qsizetype m_last; // the last clip still worth working on
    // Last, so that the threads are joined before the rest goes.
    std::vector<std::jthread> m_workers;
};

} // namespace orvo::DriftEngine
