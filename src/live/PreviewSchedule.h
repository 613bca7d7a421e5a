#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/PreviewRun.h"
#include "live/PreviewStreamKey.h"
#include "live/PreviewUpdate.h"
#include "model/Clock.h"
#include "model/LiveCamera.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace orvo {

// The scheduling state of the preview store, owned by its state thread:
// which runs are entitled to which stream, which streams prefer single
// frames, how often each has failed in a row, and when ended streams run
// again. It does no input or output and starts no thread; what it decides
// goes out through its Effects.
class PreviewSchedule {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    class Effects {
    public:
        virtual ~Effects() = default;
        // Start a run; it is current until withdrawRun(token).
        virtual void startRun(const PreviewStreamKey& key, const QString& host, quint64 token, bool preferLegacy) = 0;
        // The run is no longer entitled to its stream.
        virtual void withdrawRun(quint64 token) = 0;
        // A change of the published maps, for the main thread.
        virtual void post(PreviewUpdate update) = 0;
    };

    // Restart delays after a clean end; after failures they double from the
    // first to the last, which then repeats.
    static constexpr std::chrono::milliseconds wallCleanDelay{350};
    static constexpr std::chrono::milliseconds selectedCleanDelay{180};
    static constexpr std::chrono::milliseconds firstFailureDelay{500};
    static constexpr std::chrono::milliseconds longestFailureDelay{8000};
    static constexpr int failureCountCap = 5;

    static std::chrono::milliseconds restartDelay(ORVOPreviewProfile profile, bool failed, int failureCount);

    PreviewSchedule(Clock clock, Effects& effects);

    void start(const QList<LiveCamera>& cameras);
    void update(const QList<LiveCamera>& cameras);
    void select(const QSet<QString>& cameraIDs);
    void stop();

    // A frame of a run: accepted only while the run is current.
    void frame(const PreviewStreamKey& key, quint64 token, const QImage& image, ORVOPreviewClient::Transport transport);
    // The end of a run: ignored unless the run is still the stream's.
    void finished(const PreviewStreamKey& key, const QString& host, quint64 token, const PreviewRun::End& end);

    // The earliest delayed restart that is pending.
    std::optional<TimePoint> nextRestart() const;
    // Carries out the delayed restarts that are due by the monotonic clock.
    void runDueRestarts();

    bool isRunning() const { return m_running; }
    bool isCurrent(const PreviewStreamKey& key, quint64 token) const;
    // The stream's run, if one is recorded: its token and host.
    std::optional<std::pair<quint64, QString>> activeRun(const PreviewStreamKey& key) const;
    qsizetype activeCount() const { return m_active.size(); }
    int failureCount(const PreviewStreamKey& key) const { return m_failureCounts.value(key, 0); }
    bool hasFailureCount(const PreviewStreamKey& key) const { return m_failureCounts.contains(key); }
    bool prefersLegacy(const PreviewStreamKey& key, const QString& host) const;

private:
    struct Worker {
        quint64 token = 0;
        QString host;
    };
    struct LegacyPreference {
        QString host;
        TimePoint until;
    };
    struct Restart {
        PreviewStreamKey key;
        QString host;
    };

    void reconcile();
    void startWorker(const PreviewStreamKey& key, const QString& host);
    void removeActive(const PreviewStreamKey& key);
    bool isWanted(const PreviewStreamKey& key, const QString& host) const;

    Clock m_clock;
    Effects& m_effects;
    QList<LiveCamera> m_cameras;
    QSet<QString> m_selectedCameraIDs;
    QHash<PreviewStreamKey, Worker> m_active;
    QHash<PreviewStreamKey, LegacyPreference> m_legacyPreferences;
    QHash<PreviewStreamKey, int> m_failureCounts;
    std::multimap<TimePoint, Restart> m_restarts;
    bool m_running = false;
    quint64 m_lastToken = 0;
};

} // namespace orvo
