#include "DirectorHarness.h"

#include "CameraSimulator.h"
#include "support/EventLoop.h"

#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

namespace orvo::test {

void FakePreviewStore::start(const QList<LiveCamera>& cameras)
{
    calls << QStringLiteral("start %1").arg(cameras.size());
}

void FakePreviewStore::update(const QList<LiveCamera>& cameras)
{
    calls << QStringLiteral("update %1").arg(cameras.size());
}

void FakePreviewStore::select(const QSet<QString>& cameraIDs)
{
    // Holds the latest selection only, while calls keeps one entry for each request.
    selected = cameraIDs;
    calls << QStringLiteral("select");
}

void FakePreviewStore::stop()
{
    calls << QStringLiteral("stop");
}

void FakePreviewStore::frame(
    const QString& cameraID, ORVOPreviewProfile profile, const QImage& image, ORVOPreviewClient::Transport transport)
{
    // The frame carries the real time, not the harness clock.
    publishFrame(cameraID, profile, image, transport, QDateTime::currentDateTimeUtc());
}

void FakePreviewStore::error(const QString& cameraID, const QString& text)
{
    publishError(cameraID, ORVOPreviewProfile::wall, text);
}

std::unique_ptr<DnsSdOperation> SilentDnsSd::browse(const QString&, const QString&, BrowseCallback)
{
    // The callback is dropped, so a search stays open without a result.
    return std::make_unique<DnsSdOperation>();
}

std::unique_ptr<DnsSdOperation> SilentDnsSd::resolve(const DnsSdService&, ResolveCallback)
{
    return std::make_unique<DnsSdOperation>();
}

DirectorHarness::DirectorHarness(int firstAddress) : m_nextAddress(firstAddress)
{
    AppStoreServices services;
    services.clock = m_clock.clock();
    m_store = std::make_unique<AppStore>(
        m_folders.filePath(QStringLiteral("support")), m_folders.filePath(QStringLiteral("recordings")), services);
    m_catalogs = std::make_unique<LANDiscovery>(std::make_unique<SilentDnsSd>());

    LiveLinkConfig config;
    // Port 0 lets the system pick a free one; addCamera reads it back through boundPort().
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    config.clock = m_clock.clock();
    config.livenessInterval = std::chrono::milliseconds(50);
    // Puts the first automatic scan beyond the length of a test.
    config.firstScanDelay = std::chrono::hours(1);
    config.interfaceAddresses = [] { return QList<InterfaceAddress>{}; };
    // A forced scan probes one loopback address where nothing listens.
    config.cameraTCPPort = 9;
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList{QStringLiteral("127.15.0.250")}; };
    config.permitsProbeTarget = [](quint32 address) { return (address >> 24) == 127; };
    m_live = std::make_unique<LiveCameraDiscovery>(config);
    EXPECT_TRUE(waitUntil([this] { return m_live->isListening(); })) << "the live discovery did not listen";
    // Each harness starts from the default policy.
    QSettings().remove(PreviewPolicySetting::settingsKey);
    m_policy = std::make_unique<PreviewPolicySetting>();
    m_simulator = std::make_unique<camerasim::CameraSimulator>();
}

// Defined here because the header only forward-declares CameraSimulator, and unique_ptr needs the
// complete type to delete it.
DirectorHarness::~DirectorHarness() = default;

void DirectorHarness::setNow(const QDateTime& at)
{
    // Moves by the difference, which is negative for an earlier time, so a test can also step
    // back.
    m_clock.advance(std::chrono::milliseconds(m_clock.now().msecsTo(at)));
}

DirectorSharedObjects DirectorHarness::shared()
{
    // Holds references and a callback on this harness, so the harness must outlive every window
    // built from it.
    return {*m_store, *m_catalogs, *m_live, *m_policy, [this](const QString& scene) { m_opened << scene; }};
}

camerasim::SimulatedCamera& DirectorHarness::addCamera(
    const QString& id, const QString& name, const QJsonObject& status, const QString& role)
{
    camerasim::SimulatedCameraConfig config;
    config.address = QStringLiteral("127.15.0.%1").arg(m_nextAddress++);
    config.udpPort = 0;
    config.destination = QStringLiteral("127.0.0.1");
    config.destinationPort = m_live->boundPort();
    config.id = id;
    config.name = name;
    config.role = role;
    config.status = status;
    return m_simulator->addCamera(config);
}

void DirectorHarness::send(camerasim::SimulatedCamera& camera)
{
    // Read before sending: the clock stands still meanwhile, so the new status is listed with
    // exactly this time, while one heard at another time does not match.
    const QDateTime sentAt = m_clock.now();
    camera.sendStatus();
    const bool heard = waitUntil([&] {
        for (const LiveCamera& listed : m_live->cameras())
            if (listed.id == camera.id() && listed.lastSeen == sentAt)
                return true;
        return false;
    });
    EXPECT_TRUE(heard) << "the discovery did not hear " << camera.id().toStdString();
}

void DirectorHarness::addProjects()
{
    m_store->createProject(QStringLiteral("Alpha"));
}

QImage solidFrame(QSize size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace orvo::test
