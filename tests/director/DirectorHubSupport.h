#pragma once

#include "CameraSimulator.h"
#include "director/DirectorWindowState.h"
#include "director/PreviewPolicySetting.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace orvo::test {

// A wall clock that stands still until the test moves it; readable from the
// discovery's engine thread as well.
class SharedClock {
public:
    explicit SharedClock(const QDateTime& start);
    Clock clock() const;
    QDateTime now() const;
    void advance(std::chrono::milliseconds step);

private:
    std::shared_ptr<std::atomic<qint64>> m_wallMs;
};

// One call a window made on its preview store.
struct PreviewCall {
    enum class Kind { start, update, select, stop };
    Kind kind;
    QStringList cameraIDs; // start and update: the list's ids in order
    QSet<QString> selected; // select
    friend bool operator==(const PreviewCall&, const PreviewCall&) = default;
};
void PrintTo(const PreviewCall& call, std::ostream* out);

PreviewCall started(QStringList ids);
PreviewCall updated(QStringList ids);
PreviewCall selected(QSet<QString> ids);
PreviewCall stopped();

// A preview store that only records what it is asked. The record outlives
// the store, so a test can see the calls made while a window goes away.
class RecordingPreviews final : public PreviewStreamSource {
    Q_OBJECT
public:
    using Record = std::shared_ptr<std::vector<PreviewCall>>;
    explicit RecordingPreviews(Record record);
    ~RecordingPreviews() override;

    void start(const QList<LiveCamera>& cameras) override;
    void update(const QList<LiveCamera>& cameras) override;
    void select(const QSet<QString>& cameraIDs) override;
    void stop() override;

private:
    Record m_record;
};

// The shared objects of the application, on temporary folders and loopback:
// the real library store, catalog discovery on a silent backend, the real
// live discovery on an ephemeral port, the shared policy setting over a
// temporary settings file, and a camera simulator talking to the discovery.
class DirectorTestRoom {
public:
    explicit DirectorTestRoom(std::chrono::milliseconds livenessInterval = std::chrono::hours(1));
    ~DirectorTestRoom();

    // A simulated camera on `address` (127.0.14.N) that has sent one status.
    camerasim::SimulatedCamera& addCamera(const QString& address, const QString& id, const QString& name,
        const QJsonObject& status = {}, const QString& role = QStringLiteral("CAMERA"));
    // Sends a status of `camera` and waits until the discovery holds `condition`.
    bool sendAndWait(camerasim::SimulatedCamera& camera, const std::function<bool()>& condition);

    // A window of its own: state with a recording preview store.
    std::unique_ptr<DirectorWindowState> openWindow(const RecordingPreviews::Record& record);

    SharedClock clock;
    QTemporaryDir folder;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<LANDiscovery> catalogDiscovery;
    std::unique_ptr<LiveCameraDiscovery> liveDiscovery;
    std::unique_ptr<PreviewPolicySetting> previewPolicy;
    camerasim::CameraSimulator simulator;
};

QStringList liveIDs(const LiveCameraDiscovery& discovery);
QStringList channelIDs(const QList<AudioChannelState>& channels);

} // namespace orvo::test
