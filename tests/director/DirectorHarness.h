#pragma once

#include "director/DirectorWindowState.h"
#include "director/PreviewPolicySetting.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "transfer/DnsSdBackend.h"
#include "transfer/LANDiscovery.h"

#include "DirectorHubSupport.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvo::camerasim {
class CameraSimulator;
class SimulatedCamera;
} // namespace orvo::camerasim

namespace orvo::test {

// A preview store that streams nothing: it records what the window asks of
// it and lets the test publish frames, errors and transports.
class FakePreviewStore : public PreviewStreamSource {
    Q_OBJECT
public:
    void start(const QList<LiveCamera>& cameras) override;
    void update(const QList<LiveCamera>& cameras) override;
    void select(const QSet<QString>& cameraIDs) override;
    void stop() override;

    void frame(const QString& cameraID, ORVOPreviewProfile profile, const QImage& image,
        ORVOPreviewClient::Transport transport = ORVOPreviewClient::Transport::persistent);
    void error(const QString& cameraID, const QString& text);

    QStringList calls;
    QSet<QString> selected;
};

// A browser that never finds anything.
class SilentDnsSd : public DnsSdBackend {
public:
    std::unique_ptr<DnsSdOperation> browse(const QString&, const QString&, BrowseCallback) override;
    std::unique_ptr<DnsSdOperation> resolve(const DnsSdService&, ResolveCallback) override;
};

// The shared objects of the application, real, on temporary folders and
// loopback: the library store, the catalog discovery (silent), the live
// discovery on an ephemeral port taking loopback senders, and the policy
// setting. Cameras join through the camera simulator.
class DirectorHarness {
public:
    explicit DirectorHarness(int firstAddress);
    ~DirectorHarness();

    DirectorSharedObjects shared();
    AppStore& store() { return *m_store; }
    LiveCameraDiscovery& live() { return *m_live; }
    PreviewPolicySetting& policy() { return *m_policy; }
    LANDiscovery& catalogs() { return *m_catalogs; }
    // Read by the window, the store and the discovery's own thread.
    SharedClock& clock() { return m_clock; }
    void setNow(const QDateTime& at);
    QStringList& openedWindows() { return m_opened; }

    // A camera on the next 127.0.0.N sending to the live discovery; its
    // status carries `status` besides id, name and role.
    camerasim::SimulatedCamera& addCamera(const QString& id, const QString& name, const QJsonObject& status = {},
        const QString& role = QStringLiteral("CAMERA"));
    // Sends one status from `camera` and waits until the discovery lists it
    // with that status.
    void send(camerasim::SimulatedCamera& camera);
    // The regular project "Alpha" (selected) and a holding project.
    void addProjects();

private:
    QTemporaryDir m_folders;
    SharedClock m_clock{QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC)};
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<LANDiscovery> m_catalogs;
    std::unique_ptr<LiveCameraDiscovery> m_live;
    std::unique_ptr<PreviewPolicySetting> m_policy;
    std::unique_ptr<camerasim::CameraSimulator> m_simulator;
    int m_nextAddress;
    QStringList m_opened;
};

// A frame of one colour.
QImage solidFrame(QSize size, const QColor& color);

} // namespace orvo::test
