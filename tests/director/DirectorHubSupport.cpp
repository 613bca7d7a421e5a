/*
 * Supplies the Director tests with a movable clock, a log of preview calls and a room holding the
 * application's shared objects. A window opened by the room gets a RecordingPreviews, which turns
 * each call into a PreviewCall in a log the test also holds; the started, updated, selected and
 * stopped helpers build the values to compare with it. The room's constructor redirects the
 * settings first and waits for the live discovery last, since cameras need its bound port. Store,
 * discovery and windows read the same clock, and windows refer to the room's objects, so the room
 * has to outlive them.
 */
#include "DirectorHubSupport.h"

#include "support/EventLoop.h"

#include <QSettings>

#include <algorithm>
#include <ostream>

namespace orvo::test {

namespace {

// Browses nothing: the Director only counts what catalog discovery finds.
class SilentDnsSd final : public DnsSdBackend {
public:
    std::unique_ptr<DnsSdOperation> browse(const QString&, const QString&, BrowseCallback) override
    {
        return std::make_unique<DnsSdOperation>();
    }
    std::unique_ptr<DnsSdOperation> resolve(const DnsSdService&, ResolveCallback) override
    {
        return std::make_unique<DnsSdOperation>();
    }
};

// Keeps the order and any duplicates, so a comparison also checks how the cameras were sorted.
QStringList idsOf(const QList<LiveCamera>& cameras)
{
    QStringList ids;
    for (const LiveCamera& camera : cameras)
        ids.append(camera.id);
    return ids;
}

} // namespace

SharedClock::SharedClock(const QDateTime& start)
    : m_wallMs(std::make_shared<std::atomic<qint64>>(start.toMSecsSinceEpoch()))
{ }

Clock SharedClock::clock() const
{
    // Captures the shared pointer, not this, so a Clock handed out keeps working after the
    // SharedClock is gone and still follows every advance.
    auto wallMs = m_wallMs;
    // Only the wall time is frozen; the steady clock below runs on in real time.
    return Clock{[wallMs] { return QDateTime::fromMSecsSinceEpoch(wallMs->load(), Qt::UTC); },
        [] { return std::chrono::steady_clock::now(); }};
}

QDateTime SharedClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_wallMs->load(), Qt::UTC);
}

void SharedClock::advance(std::chrono::milliseconds step)
{
    // Atomic, as the discovery's thread may read at the same moment. A negative step moves the
    // clock back.
    m_wallMs->fetch_add(step.count());
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PreviewCall.
void PrintTo(const PreviewCall& call, std::ostream* out)
{
    // Indexed by the value of Kind, so the order must match the enum.
    static const char* const names[] = {"start", "update", "select", "stop"};
    *out << names[static_cast<int>(call.kind)] << '(';
    QStringList ids = call.kind == PreviewCall::Kind::select ? QStringList(call.selected.begin(), call.selected.end())
                                                             : call.cameraIDs;
    // A QSet has no fixed order; sorting makes {b, a} print as select(a,b) on each run. The ids of
    // start and update stay unsorted because their order is part of the comparison.
    if (call.kind == PreviewCall::Kind::select)
        ids.sort();
    *out << ids.join(QLatin1Char(',')).toStdString() << ')';
}

PreviewCall started(QStringList ids)
{
    return {PreviewCall::Kind::start, std::move(ids), {}};
}

PreviewCall updated(QStringList ids)
{
    return {PreviewCall::Kind::update, std::move(ids), {}};
}

PreviewCall selected(QSet<QString> ids)
{
    return {PreviewCall::Kind::select, {}, std::move(ids)};
}

PreviewCall stopped()
{
    return {PreviewCall::Kind::stop, {}, {}};
}

// The record must not be null: every call appends through it without a check.
RecordingPreviews::RecordingPreviews(Record record) : m_record(std::move(record))
{ }

RecordingPreviews::~RecordingPreviews() = default;

void RecordingPreviews::start(const QList<LiveCamera>& cameras)
{
    m_record->push_back(started(idsOf(cameras)));
}

void RecordingPreviews::update(const QList<LiveCamera>& cameras)
{
    m_record->push_back(updated(idsOf(cameras)));
}

void RecordingPreviews::select(const QSet<QString>& cameraIDs)
{
    m_record->push_back(selected(cameraIDs));
}

void RecordingPreviews::stop()
{
    m_record->push_back(stopped());
}

DirectorTestRoom::DirectorTestRoom(std::chrono::milliseconds livenessInterval)
    : clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC))
{
    // Must come before the first QSettings object, since a new path does not affect those that
    // already exist. It holds for the whole process, not just for this room.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
    QSettings().clear();
    store = std::make_unique<AppStore>(folder.filePath(QStringLiteral("support")),
        folder.filePath(QStringLiteral("recordings")), AppStoreServices{.clock = clock.clock()});
    catalogDiscovery = std::make_unique<LANDiscovery>(std::make_unique<SilentDnsSd>());

    LiveLinkConfig config = LiveLinkConfig::production();
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    config.clock = clock.clock();
    config.livenessInterval = livenessInterval;
    // With both times at an hour, no scan starts by itself during a test.
    config.firstScanDelay = std::chrono::hours(1);
    config.scanInterval = std::chrono::hours(1);
    // Without interfaces or probe targets a scan has no address to try, so cameras are found only
    // by the status they send.
    config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    liveDiscovery = std::make_unique<LiveCameraDiscovery>(config);
    // Ends on an error too, so a failed bind does not use up the whole timeout.
    waitUntil([this] { return liveDiscovery->isListening() || liveDiscovery->errorMessage(); });

    previewPolicy = std::make_unique<PreviewPolicySetting>();
}

DirectorTestRoom::~DirectorTestRoom() = default;

camerasim::SimulatedCamera& DirectorTestRoom::addCamera(
    const QString& address, const QString& id, const QString& name, const QJsonObject& status, const QString& role)
{
    camerasim::SimulatedCameraConfig config;
    config.address = address;
    // Known only once the discovery has bound its port, which is why the constructor waits for it.
    config.udpPort = liveDiscovery->boundPort();
    config.destination = QStringLiteral("127.0.0.1");
    config.tcpPort = 0;
    config.id = id;
    config.name = name;
    config.role = role;
    config.status = status;
    camerasim::SimulatedCamera& camera = simulator.addCamera(config);
    // Sending alone is not enough: the status arrives asynchronously, so this waits until the id
    // is in the list.
    sendAndWait(camera, [this, id] { return liveIDs(*liveDiscovery).contains(id); });
    return camera;
}

bool DirectorTestRoom::sendAndWait(camerasim::SimulatedCamera& camera, const std::function<bool()>& condition)
{
    camera.sendStatus();
    // A condition that already held before the send ends the wait at once, so it should describe
    // what the new status changes.
    return waitUntil(condition);
}

std::unique_ptr<DirectorWindowState> DirectorTestRoom::openWindow(const RecordingPreviews::Record& record)
{
    // The last member, the callback that opens other windows, stays empty here.
    DirectorSharedObjects shared{*store, *catalogDiscovery, *liveDiscovery, *previewPolicy, {}};
    return std::make_unique<DirectorWindowState>(shared, std::make_unique<RecordingPreviews>(record), clock.clock());
}

QStringList liveIDs(const LiveCameraDiscovery& discovery)
{
    return idsOf(discovery.cameras());
}

QStringList channelIDs(const QList<AudioChannelState>& channels)
{
    QStringList ids;
    for (const AudioChannelState& channel : channels)
        ids.append(channel.id);
    return ids;
}

} // namespace orvo::test
