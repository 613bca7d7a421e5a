/*
 * Sets up simulated cameras and a simulated phone on loopback addresses, and hands out application
 * factories that lead to them. The factories capture this object and read its ports and clock only
 * when they are called, so it must outlive the application built from them. The order matters:
 * live discovery comes first because the cameras send to its UDP port, then the cameras start, and
 * only then can the preview store learn their shared TCP port. One wall-clock offset is shared by
 * every clock given out.
 */
#include "ReviewWorld.h"

#include "app/DeveloperSwitches.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LivePreviewStore.h"
#include "store/AppStore.h"
#include "transfer/DnsSdBackend.h"
#include "transfer/LANDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <stdexcept>

namespace orvo::windowshots {

namespace {

const QString phoneAddress = QStringLiteral("127.17.9.30");
const QString phoneName = QStringLiteral("Mira's iPhone");

QString cameraAddress(int index)
{
    return QStringLiteral("127.17.9.%1").arg(10 + index);
}

// Bonjour as the phone's advertisement would make it: the transfer browser
// finds the phone and resolving it gives its address, port and TXT record.
class AdvertisedPhone final : public DnsSdBackend {
public:
    AdvertisedPhone(quint16 port, QStringList txt) : m_port(port), m_txt(std::move(txt)) { }

    std::unique_ptr<DnsSdOperation> browse(const QString& type, const QString& domain, BrowseCallback callback) override
    {
        auto operation = std::make_unique<Operation>();
        // A browse for another service type still gets an operation, but its callback is never
        // called.
        if (type == QLatin1String("_orvo-transfer._tcp.")) {
            const DnsSdService service{phoneName, type, domain, 1, 0};
            // The zero timer delivers the result from the event loop, after the caller has
            // received the operation. The operation's context object is the timer's receiver, so
            // destroying the operation first cancels the delivery.
            QTimer::singleShot(
                0, operation->context.get(), [callback, service] { callback(BrowseEvent::found, service); });
        }
        return operation;
    }

    std::unique_ptr<DnsSdOperation> resolve(const DnsSdService&, ResolveCallback callback) override
    {
        auto operation = std::make_unique<Operation>();
        DnsSdResolution resolution;
        resolution.hostName = phoneAddress;
        resolution.port = m_port;
        QList<QByteArray> txt;
        for (const QString& entry : m_txt)
            txt.append(entry.toUtf8());
        resolution.txtRecord = txt;
        QTimer::singleShot(0, operation->context.get(), [callback, resolution] { callback(resolution); });
        return operation;
    }

private:
    // Its callbacks die with it.
    struct Operation final : DnsSdOperation {
        std::unique_ptr<QObject> context = std::make_unique<QObject>();
    };

    quint16 m_port;
    QStringList m_txt;
};

phonesim::SimulatedClip clip(const QString& fileName, const QString& cameraId, qint64 size, quint64 seed)
{
    phonesim::SimulatedClip made = phonesim::SimulatedClip::generated(fileName, size, seed);
    made.cameraId = cameraId;
    return made;
}

} // namespace

ReviewWorld::ReviewWorld()
{
    phonesim::PhoneSimulatorConfig config;
    config.address = phoneAddress;
    config.serviceName = phoneName;
    config.deviceName = phoneName;
    m_phone = std::make_unique<phonesim::PhoneSimulator>(config);
    // Only the second clip, at 900 KiB, reaches the 400 KiB offset where main.cpp has a byte
    // corrupted, so the other two, at 180 and 120 KiB, download intact. The camera ids match those
    // addCamera gives the first three cameras.
    m_phone->addClip(clip(QStringLiteral("A001_harbour_wide.mov"), QStringLiteral("cam-a"), 180 * 1024, 1));
    m_phone->addClip(clip(QStringLiteral("B001_harbour_close.mov"), QStringLiteral("cam-b"), 900 * 1024, 2));
    m_phone->addClip(clip(QStringLiteral("C001_pier.mov"), QStringLiteral("cam-c"), 120 * 1024, 3));
    // The phone's project under the name its crew gave it.
    QJsonObject catalog = QJsonDocument::fromJson(m_phone->builtCatalog()).object();
    // Qt's JSON containers are values, so the renamed project changes nothing until it is put back
    // into the array and the array back into the catalog. The catalog is built after the clips are
    // added so that it lists them, and it must hold at least one project.
    QJsonArray projects = catalog.value(QStringLiteral("projects")).toArray();
    QJsonObject project = projects.first().toObject();
    project.insert(QStringLiteral("name"), QStringLiteral("Harbour at dawn"));
    projects.replace(0, project);
    catalog.insert(QStringLiteral("projects"), projects);
    m_phone->setCatalogBody(QJsonDocument(catalog).toJson(QJsonDocument::Compact));
}

ReviewWorld::~ReviewWorld() = default;

QDateTime ReviewWorld::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs.load());
}

Clock ReviewWorld::clock() const
{
    // Only the wall time moves with the offset; the steady clock stays real, so intervals measured
    // with it don't jump when moveClock is called.
    return Clock{[this] { return now(); }, [] { return std::chrono::steady_clock::now(); }};
}

ORVODesktopAppFactories ReviewWorld::factories()
{
    ORVODesktopAppFactories factories = ORVODesktopAppFactories::production();
    factories.store = [this] {
        // The default folders, as in main (the run points HOME at a
        // folder of its own); revealing an export would open a file manager.
        AppStoreServices services;
        services.clock = clock();
        services.revealFile = [](const QString&) {};
        return std::make_unique<AppStore>(std::nullopt, std::nullopt, services);
    };
    factories.catalogDiscovery = [this] {
        return std::make_unique<LANDiscovery>(std::make_unique<AdvertisedPhone>(m_phone->port(), m_phone->txtRecord()));
    };
    factories.liveDiscovery = [this] {
        LiveLinkConfig config = developer::liveLinkConfig({});
        // Port 0 lets the system choose a free port; main.cpp reads the bound one back and passes
        // it to startCameras.
        config.udpPort = 0;
        config.allowLoopbackSenders = true;
        config.clock = clock();
        // An hour puts the first scan well past the end of a run, and the empty interface and
        // target lists below leave it nothing to probe.
        config.firstScanDelay = std::chrono::hours(1);
        config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
        config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
        return std::make_unique<LiveCameraDiscovery>(config);
    };
    factories.previewStore = [this] {
        LivePreviewConfig config = LivePreviewConfig::production();
        // Still 0 until the first camera has been added, so the store must be made after
        // startCameras.
        config.port = m_cameraTCPPort;
        config.clock = clock();
        return std::make_unique<LivePreviewStore>(config);
    };
    factories.clock = clock();
    return factories;
}

void ReviewWorld::addCamera(
    camerasim::CameraSimulator& simulator, int index, quint16 liveUDPPort, const QJsonObject& status)
{
    // One name per camera, so index must stay within 0 to 3.
    static const char* const names[] = {"Cam A wide", "Cam B close", "Cam C pier", "Cam D drone"};
    camerasim::SimulatedCameraConfig config;
    config.address = cameraAddress(index);
    config.udpPort = 0;
    config.destination = QStringLiteral("127.0.0.1");
    config.destinationPort = liveUDPPort;
    // The first camera picks the port; the others answer on the same one,
    // each on its own address, as phones do.
    config.tcpPort = m_cameraTCPPort;
    // Index 0 becomes "cam-a" and index 3 "cam-d", the ids main.cpp waits for and selects by.
    config.id = QStringLiteral("cam-%1").arg(QChar(u'a' + index));
    config.name = QString::fromLatin1(names[index]);
    config.status = status;
    camerasim::SimulatedCamera& camera = simulator.addCamera(config);
    if (m_cameraTCPPort == 0)
        m_cameraTCPPort = camera.tcpPort();
    camerasim::PreviewServerPlan plan;
    plan.wallFPS = 8;
    plan.selectedFPS = 12;
    // The server opens no listener of its own: the camera accepts the connection and the handler
    // below passes it on. Holding servers by unique_ptr keeps the captured raw pointer valid when
    // the vector grows, and m_previews is declared before the simulators so that they are
    // destroyed first.
    auto& server = m_previews.emplace_back(
        std::make_unique<camerasim::PreviewServer>(camerasim::PreviewServer::WithoutListener{}, plan));
    camera.setPreviewRequestHandler([server = server.get()](UniqueFd connection, quint8 requestByte) {
        // release() gives up the descriptor, so closing it is the server's job from here on.
        server->adopt(connection.release(), requestByte);
    });
    // The pointer is borrowed from the simulator, and the test works only because startCameras
    // assigns m_silent before adding any camera.
    if (&simulator == m_silent.get())
        m_silentCamera = &camera;
}

void ReviewWorld::startCameras(quint16 liveUDPPort)
{
    // Two simulators, because startSending is called on a whole simulator and the silent camera
    // must stay out of it.
    m_sending = std::make_unique<camerasim::CameraSimulator>();
    m_silent = std::make_unique<camerasim::CameraSimulator>();
    const auto status = [](int battery, double left, double right, bool recording) {
        QJsonObject object{
            {QStringLiteral("battery"), battery},
            {QStringLiteral("freeGb"), 48.5},
            {QStringLiteral("leftDb"), left},
            {QStringLiteral("rightDb"), right},
            {QStringLiteral("channels"), 2},
            {QStringLiteral("quality"), QStringLiteral("4K30")},
            {QStringLiteral("aspect"), QStringLiteral("16:9")},
        };
        // The recording fields are left out entirely for an idle camera. The take id is the one
        // main.cpp plans for the Director session.
        if (recording) {
            object.insert(QStringLiteral("recording"), true);
            object.insert(QStringLiteral("recordingSinceMs"), 95'000);
            object.insert(QStringLiteral("takeId"), QStringLiteral("take-002"));
        }
        return object;
    };
    addCamera(*m_sending, 0, liveUDPPort, status(82, -18, -20, false));
    addCamera(*m_sending, 1, liveUDPPort, status(64, -4, -7, true));
    addCamera(*m_sending, 2, liveUDPPort, status(91, -30, -28, false));
    addCamera(*m_silent, 3, liveUDPPort, status(12, -40, -40, false));
    // This single status makes the camera known as online. Once the caller moves the clock, 8 s in
    // main.cpp, it counts as offline, while the other three are heard again every 200 ms and stay
    // online.
    m_silentCamera->sendStatus();
    m_sending->startSending(std::chrono::milliseconds(200));
}

} // namespace orvo::windowshots
