#include "live/LiveDiscoveryEngine.h"

#include "live/IPv4Address.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LiveLog.h"
#include "live/LocalIPv4Links.h"
#include "model/LiveCamera.h"
#include "model/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace orvo {

namespace {

// A sender outside every known network makes the engine read the interfaces
// again, at most this often, so a network joined after start is heard
// without waiting for the next scan tick.
constexpr double linkRefreshIntervalMs = 1000;

// Datagrams read per readiness event. The notifier fires again while more
// wait, and the thread's timers run in between, so a flood cannot starve
// the liveness and scan timers.
constexpr int receiveBatch = 256;

} // namespace

LiveDiscoveryEngine::LiveDiscoveryEngine(LiveLinkConfig config, LiveCameraDiscovery* discovery)
    : m_config(std::move(config)), m_discovery(discovery), m_receiveBuffer(maximumDatagramSize + 1, '\0')
{ }

LiveDiscoveryEngine::~LiveDiscoveryEngine()
{
    shutDown();
}

void LiveDiscoveryEngine::shutDown()
{
    releaseNetwork();
    stopTransferRequests();
}

void LiveDiscoveryEngine::releaseNetwork()
{
    closeSocket();
    m_scanTimer.reset();
    m_livenessTimer.reset();
    stopProbes();
}

// Each of these three steps returns at once when its socket or timer exists, so a second start()
// leaves running ones untouched.
void LiveDiscoveryEngine::start()
{
    openSocket();
    startScanTimer();
    startLivenessTimer();
}

void LiveDiscoveryEngine::stop()
{
    // Pending Transfer Mode requests keep their expiry.
    releaseNetwork();
    // Queued after the step with which releaseNetwork() lowers the scanning flag, if a scan was
    // running, so the main thread sees the scan end before the stop.
    postToDiscovery([discovery = m_discovery] { discovery->publishStopped(); });
}

void LiveDiscoveryEngine::rescan()
{
    // Forced: the scan runs even while a camera is online, and the interfaces are read again
    // first.
    beginActiveScan(true);
}

// No value means no camera has been seen, which lets the periodic scan go ahead.
void LiveDiscoveryEngine::setNewestLastSeen(std::optional<QDateTime> newest)
{
    m_newestLastSeen = std::move(newest);
}

void LiveDiscoveryEngine::openSocket()
{
    if (m_socket)
        return;
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
    if (!socket) {
        report(QStringLiteral("Could not create the Orvo discovery socket."));
        return;
    }
    // The port is bound without address or port reuse: with either, Linux
    // would let a second program bind it too and split the cameras'
    // unicast datagrams (and Transfer Mode replies) between the two. One
    // socket needs no reuse for its group memberships. Only where loopback
    // senders are allowed (tests and the development demo) is the port
    // shared, with simulated cameras bound to loopback addresses of this
    // machine on the same port.
    const auto allowAddressReuse = [&socket] {
        const int one = 1;
        ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    };
    if (m_config.allowLoopbackSenders && m_config.udpPort != 0)
        allowAddressReuse();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(m_config.udpPort);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        qCWarning(liveLog, "UDP port %u is unavailable: %s", unsigned(m_config.udpPort), strerror(errno));
        report(QStringLiteral("UDP port %1 is unavailable.").arg(m_config.udpPort));
        return;
    }
    // An ephemeral port is only asked for by tests. Linux hands an ephemeral
    // port to a reuse-enabled socket even when another one holds it, so the
    // port is taken first and shared afterwards.
    if (m_config.udpPort == 0)
        allowAddressReuse();
    socklen_t length = sizeof local;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length);
    m_boundPort = ntohs(local.sin_port);
    m_socket = std::move(socket);

    refreshLinks();

    m_notifier = std::make_unique<QSocketNotifier>(m_socket.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LiveDiscoveryEngine::receive);
    qCDebug(liveLog, "listening on UDP port %u", unsigned(m_boundPort));
    postToDiscovery([discovery = m_discovery, port = m_boundPort] { discovery->publishListening(port); });
}

void LiveDiscoveryEngine::closeSocket()
{
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    m_socket.reset();
    // Memberships end with the socket, so a newly opened one must join on every address again.
    m_joinedAddresses.clear();
}

void LiveDiscoveryEngine::report(const QString& message)
{
    postToDiscovery([discovery = m_discovery, message] { discovery->publishSocketError(message); });
}

void LiveDiscoveryEngine::startScanTimer()
{
    if (m_scanTimer)
        return;
    m_scanTimer = std::make_unique<QTimer>();
    m_scanTimer->setTimerType(Qt::PreciseTimer);
    m_scanTimer->setInterval(m_config.firstScanDelay);
    connect(m_scanTimer.get(), &QTimer::timeout, this, [this] {
        // The first tick comes after firstScanDelay; from then on the timer runs at scanInterval.
        m_scanTimer->setInterval(m_config.scanInterval);
        scanTick();
    });
    m_scanTimer->start();
}

void LiveDiscoveryEngine::scanTick()
{
    // Interfaces can come up after start (a laptop joining a network): each
    // tick joins the group on addresses that appeared since.
    refreshLinks();
    // An unforced scan does not read the interfaces itself, so it relies on the refresh just
    // above.
    beginActiveScan(false);
}

void LiveDiscoveryEngine::startLivenessTimer()
{
    if (m_livenessTimer)
        return;
    m_livenessTimer = std::make_unique<QTimer>();
    m_livenessTimer->setTimerType(Qt::PreciseTimer);
    m_livenessTimer->setInterval(m_config.livenessInterval);
    // The timer only gives the beat; which cameras count as silent is decided in the discovery
    // object, when the queued step runs.
    connect(m_livenessTimer.get(), &QTimer::timeout, this,
        [this] { postToDiscovery([discovery = m_discovery] { discovery->expireSilentCameras(); }); });
    m_livenessTimer->start();
}

void LiveDiscoveryEngine::refreshLinks()
{
    m_links = localIPv4Links(m_config.interfaceAddresses());
    // Noted on the monotonic clock, for the rate limit in isAcceptedSender().
    m_linksReadAtMs = orderingClockMs();
    m_linksRead = true;
    joinGroupOnNewAddresses();
}

void LiveDiscoveryEngine::joinGroupOnNewAddresses()
{
    if (!m_socket)
        return;
    in_addr group{};
    if (::inet_pton(AF_INET, m_config.multicastGroup.toLatin1().constData(), &group) != 1)
        return;
    // Collects every address present now, including those already joined or that fail to join, so
    // the intersection at the end removes only vanished ones. An address that fails is not
    // recorded and is tried again at the next refresh.
    QSet<QString> current;
    for (const IPv4Link& link : std::as_const(m_links)) {
        current.insert(link.address);
        if (m_joinedAddresses.contains(link.address))
            continue;
        const std::optional<quint32> address = ipv4::parse(link.address);
        if (!address)
            continue;
        ip_mreq request{};
        request.imr_multiaddr = group;
        request.imr_interface.s_addr = htonl(*address);
        // An address that has the membership already (it came back on the
        // same interface) reports EADDRINUSE.
        if (::setsockopt(m_socket.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0
            || errno == EADDRINUSE) {
            m_joinedAddresses.insert(link.address);
            qCDebug(liveLog, "joined the camera group on %s (%s)", qPrintable(link.address),
                qPrintable(link.interfaceName));
        } else {
            qCDebug(liveLog, "could not join the camera group on %s: %s", qPrintable(link.address), strerror(errno));
        }
    }
    // A vanished address is joined again when it returns: its interface may
    // have been replaced meanwhile.
    m_joinedAddresses.intersect(current);
}

// One matching link is enough. A link whose address text does not parse is passed over.
bool LiveDiscoveryEngine::isInsideLinks(quint32 address) const
{
    for (const IPv4Link& link : m_links) {
        const std::optional<quint32> own = ipv4::parse(link.address);
        if (own && ipv4::sameNetwork(*own, address, link.prefixLength))
            return true;
    }
    return false;
}

// Known links are tried first, then the loopback setting, and only then may the interfaces be read
// again. With a last read at 5000 ms, an unknown sender at 5400 ms is refused at once, while one
// at 6000 ms triggers a new read and is judged by its result. This limit keeps a stream of foreign
// datagrams from causing a read for each one.
bool LiveDiscoveryEngine::isAcceptedSender(quint32 address)
{
    if (isInsideLinks(address))
        return true;
    if (ipv4::isLoopback(address))
        return m_config.allowLoopbackSenders;
    if (!m_linksRead || orderingClockMs() - m_linksReadAtMs >= linkRefreshIntervalMs) {
        refreshLinks();
        return isInsideLinks(address);
    }
    return false;
}

bool LiveDiscoveryEngine::isAnyCameraOnline() const
{
    if (!m_newestLastSeen)
        return false;
    // Borrows LiveCamera's own online rule by filling in just the last-seen time, so the scan
    // decision uses the same rule as the camera objects.
    LiveCamera newest;
    newest.lastSeen = *m_newestLastSeen;
    return newest.isOnline(m_config.clock.wall());
}

// Monotonic, so a change of the wall clock disturbs neither the snapshot ordering nor the link
// refresh limit.
double LiveDiscoveryEngine::orderingClockMs() const
{
    return std::chrono::duration<double, std::milli>(m_config.clock.monotonic().time_since_epoch()).count();
}

void LiveDiscoveryEngine::receive()
{
    for (int read = 0; m_socket && read < receiveBatch; ++read) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = ::recvfrom(m_socket.get(), m_receiveBuffer.data(), m_receiveBuffer.size(), 0,
            reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                qCDebug(liveLog, "receive failed: %s", strerror(errno));
            break;
        }
        const QString host = ipv4::dotted(ntohl(from.sin_addr.s_addr));
        if (received == 0) {
            qCDebug(liveLog, "dropped an empty datagram from %s", qPrintable(host));
            continue;
        }
        if (received > maximumDatagramSize) {
            qCDebug(liveLog, "dropped a datagram from %s: longer than %lld bytes", qPrintable(host),
                static_cast<long long>(maximumDatagramSize));
            continue;
        }
        if (!isAcceptedSender(ntohl(from.sin_addr.s_addr))) {
            qCDebug(liveLog, "dropped a datagram from %s: not on a local network", qPrintable(host));
            continue;
        }
        handleDatagram(QByteArray(m_receiveBuffer.constData(), received), host);
    }
}

void LiveDiscoveryEngine::handleDatagram(const QByteArray& datagram, const QString& host)
{
    if (offerTransferModeReply(datagram, host))
        return;
    PacketRejection rejection{};
    const std::optional<LiveCameraPacket> packet = decodePacket(datagram, &rejection);
    if (!packet) {
        qCDebug(liveLog, "dropped a datagram from %s: %s", qPrintable(host), describe(rejection));
        return;
    }
    // A live datagram may both switch the session and reset legacy ordering; a probe reply gets
    // these permissions only when its judgement grants them.
    if (!acceptSnapshot(*packet, true, true)) {
        qCDebug(liveLog, "dropped a datagram from %s: camera %s, not newer than its last snapshot", qPrintable(host),
            qPrintable(packet->cameraID()));
        return;
    }
    // Counted only after acceptance, so a refused datagram does not make a camera look freshly
    // heard. If a probe starts at revision 7 and its camera is then heard as 8, handleProbeReply()
    // has both numbers to judge the late reply by.
    ++m_udpRevision;
    m_lastUDPRevision.insert(text::canonicalKey(packet->cameraID()), m_udpRevision);
    postIngest(*packet, host);
}

bool LiveDiscoveryEngine::acceptSnapshot(const LiveCameraPacket& packet, bool allowSessionSwitch, bool allowLegacyReset)
{
    const SnapshotOrdering::Decision decision
        = m_ordering.accept(packet, orderingClockMs(), allowSessionSwitch, allowLegacyReset);
    if (decision.evictedCamera) {
        m_lastUDPRevision.remove(*decision.evictedCamera);
        postToDiscovery(
            [discovery = m_discovery, camera = *decision.evictedCamera] { discovery->forgetCamera(camera); });
    }
    return decision.accepted;
}

void LiveDiscoveryEngine::postIngest(const LiveCameraPacket& packet, const QString& host)
{
    // The step holds its own copies, because the packet may be gone by the time the main thread
    // runs it.
    postToDiscovery([discovery = m_discovery, sender = packet.sender, host, payload = packet.payload] {
        discovery->ingest(sender, host, payload);
    });
}

qint64 LiveDiscoveryEngine::sendDatagram(const QByteArray& datagram, const QString& host, quint16 port)
{
    const std::optional<quint32> address = ipv4::parse(host);
    // A missing socket and a host that is not an IPv4 address give the same -1 as a failed send,
    // so callers need just one comparison.
    if (!m_socket || !address)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(*address);
    to.sin_port = htons(port);
    return ::sendto(m_socket.get(), datagram.constData(), datagram.size(), MSG_NOSIGNAL,
        reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Without a configured port, commands go to the port number this engine itself is bound to. That
// is 0 until a socket has been opened, so callers check the socket first.
quint16 LiveDiscoveryEngine::cameraCommandPort() const
{
    return m_config.cameraCommandPort.value_or(m_boundPort);
}

} // namespace orvo
