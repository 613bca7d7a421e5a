/*
 * Plays one camera: it sends status datagrams, answers Transfer Mode commands on the same UDP
 * socket, and sorts TCP connections by their first byte. Status datagrams and identity replies
 * both come from nextEnvelopeLocked(), so they share one session, sequence and send time. m_mutex
 * guards what can change after construction; methods ending in Locked expect it held, and it is
 * not recursive, so code holding it must not call a method that locks. Scripts and the preview
 * handler are copied under the lock and used after it is released.
 */
#include "SimulatedCamera.h"

#include "CameraSimulator.h"
#include "SimSockets.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace orvo::camerasim {

namespace {

QString newSessionID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// An oversized datagram carries this much padding.
constexpr qsizetype oversizePadding = 9000;

} // namespace

// The other members read m_config, not `config`, which has been moved from by then; this relies on
// m_config being declared before them. A socket that cannot be bound throws out of the
// constructor.
SimulatedCamera::SimulatedCamera(CameraSimulator& simulator, SimulatedCameraConfig config)
    : m_simulator(simulator), m_config(std::move(config)), m_name(m_config.name), m_status(m_config.status),
      m_ordering(m_config.ordering), m_sessionID(newSessionID()), m_transferMode(m_config.transferMode),
      m_identity(m_config.identity)
{
    m_udp = sockets::boundUDP(m_config.address, m_config.udpPort);
    // Asks the socket for its port, since a configured 0 leaves the choice to the system.
    m_udpPort = sockets::localPort(m_udp.get());
    if (m_config.multicast) {
        // Holds a value here: boundUDP() has already parsed the same address and would have
        // thrown. The option makes group datagrams leave by the interface with this address.
        const std::optional<sockaddr_in> own = sockets::ipv4Address(m_config.address, 0);
        ::setsockopt(m_udp.get(), IPPROTO_IP, IP_MULTICAST_IF, &own->sin_addr, sizeof own->sin_addr);
        // A TTL of 1 keeps group datagrams on the local network; routers do not forward them.
        const unsigned char ttl = 1;
        ::setsockopt(m_udp.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    }
    // Any free port will do, because only the source address of these replies has to differ.
    if (!m_config.alternateAddress.isEmpty())
        m_alternateUDP = sockets::boundUDP(m_config.alternateAddress, 0);
    m_listener = sockets::listeningTCP(m_config.address, m_config.tcpPort, m_config.tcpBacklog);
    m_tcpPort = sockets::localPort(m_listener.get());
}

QByteArray SimulatedCamera::framed(const QByteArray& packet)
{
    // Writes the most significant byte first: a packet of 300 bytes (0x12C) gets the prefix 00 00
    // 01 2C. The prefix does not count its own 4 bytes.
    const quint32 length = static_cast<quint32>(packet.size());
    QByteArray bytes(4, '\0');
    bytes[0] = static_cast<char>(length >> 24);
    bytes[1] = static_cast<char>(length >> 16);
    bytes[2] = static_cast<char>(length >> 8);
    bytes[3] = static_cast<char>(length);
    return bytes + packet;
}

// Needs m_mutex held. Each call uses up a sequence number and a send time, even if the packet is
// then held back or not sent.
CameraStatusEnvelope SimulatedCamera::nextEnvelopeLocked()
{
    CameraStatusEnvelope envelope;
    envelope.type = m_config.type;
    if (m_config.sendsSender)
        envelope.sender = m_config.id;
    envelope.payload = m_status;
    // Inserted after the status is copied, so "id", "name" and "role" keys set through
    // setStatusValue() are overwritten.
    envelope.payload.insert(QStringLiteral("id"), m_config.id);
    envelope.payload.insert(QStringLiteral("name"), m_name);
    envelope.payload.insert(QStringLiteral("role"), m_config.role);
    envelope.ordering = m_ordering;
    envelope.sessionID = m_sessionID;
    // Incremented before use: m_sequence starts at -1, so the first envelope carries 0 and the
    // member keeps the last number given out.
    envelope.sequence = ++m_sequence;
    // Strictly rising, so that a reordered datagram is really older.
    m_lastSentMs = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastSentMs + 1);
    envelope.sentMs = m_lastSentMs;
    return envelope;
}

QByteArray SimulatedCamera::nextStatusPacket()
{
    const std::lock_guard lock(m_mutex);
    return nextEnvelopeLocked().encoded();
}

// Needs m_mutex held. A destination that is no IPv4 address drops the datagram silently.
void SimulatedCamera::sendDatagramLocked(const QByteArray& datagram)
{
    // Falls back to the port really bound, not the configured one, which may be 0.
    const quint16 port = m_config.destinationPort != 0 ? m_config.destinationPort : m_udpPort;
    const std::optional<sockaddr_in> to = sockets::ipv4Address(m_config.destination, port);
    if (!to)
        return;
    ::sendto(m_udp.get(), datagram.constData(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&*to),
        sizeof *to);
}

void SimulatedCamera::sendStatus()
{
    // Held until the datagram is sent, so that two threads sending at once cannot put their
    // sequence numbers on the wire in the wrong order.
    const std::lock_guard lock(m_mutex);
    // Each send uses up one scripted fault. With none left the optional is empty, equals no fault
    // below, and the datagram goes out normally.
    const std::optional<DatagramFault> fault
        = m_faults.isEmpty() ? std::nullopt : std::optional<DatagramFault>(m_faults.takeFirst());
    if (fault == DatagramFault::sessionSwitch) {
        // Must come before the envelope is built: the -1 then becomes sequence 0 under the new
        // session.
        m_sessionID = newSessionID();
        m_sequence = -1;
    }
    CameraStatusEnvelope envelope = nextEnvelopeLocked();
    if (fault == DatagramFault::oversize)
        envelope.padding = oversizePadding;
    if (fault == DatagramFault::badEnvelope)
        envelope.version = 2;
    const QByteArray datagram = envelope.encoded();
    // With sequence 5 held back, the next call sends 6 and then 5. A second reorder while one is
    // held is sent normally and releases the first, so at most one datagram waits.
    if (fault == DatagramFault::reorder && !m_heldBack) {
        m_heldBack = datagram;
        return;
    }
    sendDatagramLocked(datagram);
    if (fault == DatagramFault::duplicate)
        sendDatagramLocked(datagram);
    if (m_heldBack) {
        sendDatagramLocked(*m_heldBack);
        m_heldBack.reset();
    }
}

// Bypasses the envelope: no sequence number or scripted fault is used up, and a held back datagram
// stays held.
void SimulatedCamera::sendRaw(const QByteArray& datagram)
{
    const std::lock_guard lock(m_mutex);
    sendDatagramLocked(datagram);
}

void SimulatedCamera::setStatusValue(const QString& key, const QJsonValue& value)
{
    const std::lock_guard lock(m_mutex);
    m_status.insert(key, value);
}

void SimulatedCamera::removeStatusValue(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    m_status.remove(key);
}

// m_config is const and keeps the first name; later envelopes carry this one.
void SimulatedCamera::setName(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    m_name = name;
}

// Adds to the faults still waiting instead of replacing them.
void SimulatedCamera::scriptFaults(const QList<DatagramFault>& faults)
{
    const std::lock_guard lock(m_mutex);
    m_faults.append(faults);
}

void SimulatedCamera::setOrdering(OrderingKeys ordering)
{
    const std::lock_guard lock(m_mutex);
    m_ordering = ordering;
}

QString SimulatedCamera::sessionID() const
{
    const std::lock_guard lock(m_mutex);
    return m_sessionID;
}

// It is -1 before the first packet. Identity replies and nextStatusPacket() raise it too, not just
// sendStatus().
qint64 SimulatedCamera::sequence() const
{
    const std::lock_guard lock(m_mutex);
    return m_sequence;
}

void SimulatedCamera::setTransferModeScript(const TransferModeScript& script)
{
    const std::lock_guard lock(m_mutex);
    m_transferMode = script;
}

void SimulatedCamera::setIdentityScript(const IdentityScript& script)
{
    const std::lock_guard lock(m_mutex);
    m_identity = script;
}

void SimulatedCamera::setPreviewRequestHandler(PreviewRequestHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_previewHandler = std::move(handler);
}

void SimulatedCamera::setAccepting(bool accepting)
{
    {
        const std::lock_guard lock(m_mutex);
        m_accepting = accepting;
    }
    // Called after the lock is released, so m_mutex is not held during a call into the simulator.
    m_simulator.wake();
}

bool SimulatedCamera::isAccepting() const
{
    const std::lock_guard lock(m_mutex);
    return m_accepting;
}

// Takes no lock, since it uses just its arguments and the sockets opened by the constructor.
void SimulatedCamera::sendTransferModeReply(
    const TransferModeReplyEnvelope& reply, const QString& toAddress, quint16 toPort, bool fromAlternateAddress)
{
    const std::optional<sockaddr_in> to = sockets::ipv4Address(toAddress, toPort);
    if (!to)
        return;
    // Without an alternate address the reply leaves from the main socket even when the other was
    // asked for.
    const int fd = fromAlternateAddress && m_alternateUDP ? m_alternateUDP.get() : m_udp.get();
    const QByteArray datagram = reply.encoded();
    ::sendto(
        fd, datagram.constData(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
}

void SimulatedCamera::handleDatagram(const QByteArray& datagram, const QString& fromAddress, quint16 fromPort)
{
    // Bytes that are not a JSON object give an empty one, so the action does not match and the
    // datagram is ignored.
    const QJsonObject command = QJsonDocument::fromJson(datagram).object();
    const QJsonObject payload = command.value(QStringLiteral("payload")).toObject();
    if (payload.value(QStringLiteral("action")).toString() != QLatin1String("REQUEST_TRANSFER_MODE"))
        return;
    // Works on a copy, so a script changed meanwhile cannot mix with this one between the two
    // replies.
    TransferModeScript script;
    {
        const std::lock_guard lock(m_mutex);
        script = m_transferMode;
    }
    if (!script.autoReply)
        return;
    // One envelope serves both replies, so the pending and the ack carry the same request id,
    // sender, target and send time. "accepted" and "error" are filled in after the pending has
    // gone out.
    TransferModeReplyEnvelope reply;
    reply.sender
        = script.fault == TransferReplyFault::wrongSender ? m_config.id + QStringLiteral("-other") : m_config.id;
    reply.requestID = script.fault == TransferReplyFault::wrongRequestID
        ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        : payload.value(QStringLiteral("requestId")).toString();
    reply.target = script.fault == TransferReplyFault::wrongTarget ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                   : command.value(QStringLiteral("sender")).toString();
    reply.sentMs = QDateTime::currentMSecsSinceEpoch();
    const bool fromAlternate = script.fault == TransferReplyFault::fromOtherAddress;
    if (script.sendPending) {
        reply.action = QStringLiteral("TRANSFER_MODE_PENDING");
        sendTransferModeReply(reply, fromAddress, fromPort, fromAlternate);
    }
    if (script.sendAck) {
        reply.action = QStringLiteral("TRANSFER_MODE_ACK");
        reply.accepted = script.accepted;
        reply.error = script.error;
        sendTransferModeReply(reply, fromAddress, fromPort, fromAlternate);
    }
}

// Owns the connection: a path that hands it neither to hold() nor to the preview handler ends it
// on return. Request bytes not matched below end that way.
void SimulatedCamera::handleStreamRequest(
    UniqueFd connection, quint8 requestByte, const QString& peer, quint16 peerPort)
{
    Q_UNUSED(peer);
    Q_UNUSED(peerPort);
    if (requestByte == 3) {
        IdentityScript script;
        {
            // This scope must close before nextStatusPacket() below, which locks m_mutex itself
            // and would deadlock.
            const std::lock_guard lock(m_mutex);
            script = m_identity;
        }
        switch (script.mode) {
        case IdentityScript::Mode::hangUp:
            return;
        case IdentityScript::Mode::stall:
            m_simulator.hold(std::move(connection));
            return;
        case IdentityScript::Mode::reply:
            break;
        }
        // A raw reply goes out exactly as scripted, with no length added, so it can carry a wrong
        // one. The usual reply advances the same sequence as the status datagrams.
        const QByteArray reply = script.rawReply ? *script.rawReply : framed(nextStatusPacket());
        // At most a few kilobytes: the socket buffer takes them at once.
        ::send(connection.get(), reply.constData(), reply.size(), MSG_NOSIGNAL);
        // Keep the connection until the desktop closes it, so that it reads
        // the reply and not a reset.
        m_simulator.hold(std::move(connection));
        return;
    }
    if (requestByte == 1 || requestByte == 2 || requestByte == 4 || requestByte == 5) {
        PreviewRequestHandler handler;
        {
            // Copied so that the handler runs without the lock and may call this camera's methods.
            // With no handler set, the connection is dropped.
            const std::lock_guard lock(m_mutex);
            handler = m_previewHandler;
        }
        if (handler)
            handler(std::move(connection), requestByte);
    }
}

} // namespace orvo::camerasim
