#include "CameraSimulator.h"
#include "SimSockets.h"
#include "live/LiveCameraPacket.h"
#include "support/Printing.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <optional>

namespace orvo {
namespace {

using namespace camerasim;

// Receives one datagram within a second.
std::optional<QByteArray> receiveDatagram(int fd, QString* from = nullptr)
{
    pollfd ready{fd, POLLIN, 0};
    // Both a timeout and a poll error end as no value, so a missing datagram fails a test instead
    // of hanging it.
    if (::poll(&ready, 1, 1000) != 1)
        return std::nullopt;
    // Larger than the biggest UDP payload over IPv4, so even the oversize fault arrives uncut.
    QByteArray buffer(65536, '\0');
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t received
        = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    // Zero is not an error: an empty datagram is valid and comes back as an empty array, distinct
    // from no value.
    if (received < 0)
        return std::nullopt;
    if (from)
        *from = sockets::dotted(source);
    return buffer.left(received);
}

// Reads exactly `count` bytes within a second, or what came until then.
QByteArray receiveStream(int fd, qsizetype count)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        pollfd ready{fd, POLLIN, 0};
        // The second starts again for each chunk, so a peer that keeps sending can take longer in
        // total.
        if (::poll(&ready, 1, 1000) != 1)
            break;
        char buffer[4096];
        // Asks for no more than is still missing. Bytes past `count` stay in the socket for the
        // next call, which is how a header and its body can be read in two steps.
        const ssize_t received = ::recv(fd, buffer, std::min<qsizetype>(sizeof buffer, count - bytes.size()), 0);
        // Zero means the peer closed the connection, a negative value an error; either way the
        // caller gets what had arrived and must check its size.
        if (received <= 0)
            break;
        bytes.append(buffer, received);
    }
    return bytes;
}

UniqueFd connectTo(const QString& address, quint16 port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The result is dereferenced at once, so `address` has to be a valid IPv4 address.
    const sockaddr_in to = *sockets::ipv4Address(address, port);
    // A failed connect marks the test as failed but does not stop it; the caller still receives
    // the descriptor.
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    return fd;
}

TEST(CameraSimulator, StatusDatagramsCarryTheChosenOrderingKeys)
{
    // Port 0 lets the system pick a free one, which is read back below as the camera's destination
    // port.
    UniqueFd desktop = sockets::boundUDP("127.0.0.1", 0);
    CameraSimulator simulator;
    SimulatedCameraConfig config;
    config.address = "127.0.0.2";
    config.udpPort = 0;
    config.destinationPort = sockets::localPort(desktop.get());
    config.id = "cam";
    config.status = QJsonObject{{"battery", 42}};
    SimulatedCamera& camera = simulator.addCamera(config);

    QString from;
    camera.sendStatus();
    // A timeout becomes empty bytes, which decodePacket rejects, so the assertion below fails
    // before anything is dereferenced.
    const auto first = decodePacket(receiveDatagram(desktop.get(), &from).value_or(QByteArray()));
    ASSERT_TRUE(first);
    EXPECT_EQ(from, "127.0.0.2");
    EXPECT_EQ(first->cameraID(), "cam");
    EXPECT_EQ(first->payload.value("battery").toInt(), 42);
    EXPECT_EQ(first->sessionID->toString(), camera.sessionID());
    // A fresh camera numbers its datagrams from 0.
    EXPECT_EQ(first->sequence->toInteger(), 0);
    EXPECT_FALSE(first->hasSentMs());

    // In legacy ordering the datagram has sentMs and no session ID, the reverse of the first one.
    camera.setOrdering(OrderingKeys::legacy);
    camera.sendStatus();
    const auto legacy = decodePacket(receiveDatagram(desktop.get()).value_or(QByteArray()));
    ASSERT_TRUE(legacy);
    EXPECT_FALSE(legacy->hasSessionID());
    EXPECT_TRUE(legacy->hasSentMs());

    camera.setOrdering(OrderingKeys::session);
    // The faults are used up in order, one for each sendStatus(): the first datagram is oversize,
    // the second has a bad envelope.
    camera.scriptFaults({DatagramFault::oversize, DatagramFault::badEnvelope});
    camera.sendStatus();
    // Measured on the raw bytes against the 8192 that decodePacket accepts at most.
    EXPECT_GT(receiveDatagram(desktop.get()).value_or(QByteArray()).size(), 8192);
    camera.sendStatus();
    PacketRejection why{};
    EXPECT_FALSE(decodePacket(receiveDatagram(desktop.get()).value_or(QByteArray()), &why));
    // The bad envelope shows as a wrong version, so it fails on its content and not on its size.
    EXPECT_EQ(why, PacketRejection::version);
}

TEST(CameraSimulator, AnswersIdentityProbesAndRecordsThem)
{
    CameraSimulator simulator;
    SimulatedCameraConfig config;
    config.address = "127.0.0.2";
    config.udpPort = 0;
    config.id = "probed";
    SimulatedCamera& camera = simulator.addCamera(config);

    UniqueFd probe = connectTo(camera.address(), camera.tcpPort());
    // The request is this single byte; the request log checked below files 0x03 as an identity
    // probe and 0x04 as a preview request.
    ASSERT_EQ(::send(probe.get(), "\x03", 1, MSG_NOSIGNAL), 1);
    const QByteArray header = receiveStream(probe.get(), 4);
    ASSERT_EQ(header.size(), 4);
    // The length is big-endian: bytes 00 00 01 2C give 256 + 44 = 300. The casts to quint8 matter
    // because a signed char of 0x80 or more would be sign-extended and set the upper bits.
    const quint32 length = (quint32(quint8(header[0])) << 24) | (quint32(quint8(header[1])) << 16)
        | (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
    const auto packet = decodePacket(receiveStream(probe.get(), length));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->cameraID(), "probed");

    // Three bytes end inside the four-byte length, so a client sees a reply that breaks off before
    // its size is known.
    camera.setIdentityScript(IdentityScript{.rawReply = SimulatedCamera::framed("{}").left(3)});
    UniqueFd shortProbe = connectTo(camera.address(), camera.tcpPort());
    ASSERT_EQ(::send(shortProbe.get(), "\x03", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(receiveStream(shortProbe.get(), 3), SimulatedCamera::framed("{}").left(3));

    UniqueFd preview = connectTo(camera.address(), camera.tcpPort());
    ASSERT_EQ(::send(preview.get(), "\x04", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(receiveStream(preview.get(), 1).isEmpty()); // no preview handler: closed

    // Even the preview request that got no answer is logged, so there are three entries, in the
    // order they were made.
    const QList<RecordedCameraRequest> requests = simulator.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].kind, RecordedCameraRequest::Kind::identityProbe);
    // connectTo() binds no source address, so the system chooses 127.0.0.1.
    EXPECT_EQ(requests[0].peerAddress, "127.0.0.1");
    EXPECT_EQ(requests[1].kind, RecordedCameraRequest::Kind::identityProbe);
    EXPECT_EQ(requests[2].kind, RecordedCameraRequest::Kind::previewRequest);
    EXPECT_EQ(requests[2].bytes, QByteArray("\x04"));
}

TEST(CameraSimulator, AnswersTransferModeCommandsWithTheScriptedReplies)
{
    const QString collector = "2b1f0c3e-1111-4222-8333-444455556666";
    const QString requestID = "A1B2C3D4-0000-4000-8000-000000000001";
    // The collector's ID travels as the sender, and a correct reply must name it as its target and
    // repeat the same request ID.
    const QByteArray command = QJsonDocument(
        QJsonObject{{"v", 1}, {"type", "command"}, {"sender", collector}, {"sentMs", 1},
            {"payload",
                QJsonObject{{"action", "REQUEST_TRANSFER_MODE"}, {"target", "cam"}, {"requestId", requestID},
                    {"collectorName",
                        "Desk"}}}}).toJson(QJsonDocument::Compact);
    struct Case {
        TransferModeScript script;
        // The replies expected for one command, in order of arrival.
        QStringList actions;
        QString from = "127.0.0.2";
    };
    // The default script answers twice, pending and then ACK. The fault rows switch the ACK off,
    // so the fault is looked for in a single pending reply.
    const Case cases[] = {
        {TransferModeScript{}, {"TRANSFER_MODE_PENDING", "TRANSFER_MODE_ACK"}},
        {TransferModeScript{.sendPending = false, .accepted = QJsonValue(false), .error = "Busy"},
            {"TRANSFER_MODE_ACK"}},
        {TransferModeScript{.sendAck = false, .fault = TransferReplyFault::wrongRequestID}, {"TRANSFER_MODE_PENDING"}},
        {TransferModeScript{.sendAck = false, .fault = TransferReplyFault::wrongSender}, {"TRANSFER_MODE_PENDING"}},
        {TransferModeScript{.sendAck = false, .fault = TransferReplyFault::wrongTarget}, {"TRANSFER_MODE_PENDING"}},
        {TransferModeScript{.sendAck = false, .fault = TransferReplyFault::fromOtherAddress}, {"TRANSFER_MODE_PENDING"},
            "127.0.0.3"},
    };
    // One simulator serves the whole table, so its log grows by one request per row.
    CameraSimulator simulator;
    SimulatedCameraConfig config;
    config.address = "127.0.0.2";
    config.alternateAddress = "127.0.0.3";
    config.udpPort = 0;
    config.id = "cam";
    SimulatedCamera& camera = simulator.addCamera(config);
    UniqueFd desktop = sockets::boundUDP("127.0.0.1", 0);
    const sockaddr_in to = *sockets::ipv4Address(camera.address(), camera.udpPort());
    for (const Case& c : cases) {
        camera.setTransferModeScript(c.script);
        // sendto returns the number of bytes sent, which must be the whole command.
        ASSERT_EQ(::sendto(desktop.get(), command.constData(), command.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to),
            command.size());
        for (const QString& action : c.actions) {
            QString from;
            const QJsonObject reply
                = QJsonDocument::fromJson(receiveDatagram(desktop.get(), &from).value_or("")).object();
            const QJsonObject payload = reply.value("payload").toObject();
            const TransferReplyFault fault = c.script.fault;
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(reply.value("type").toString(), "command");
            EXPECT_EQ(payload.value("action").toString(), action);
            // Both sides are booleans: a field must be right unless this row's fault is the one
            // that spoils it. With wrongTarget, the target comparison must be false while sender
            // and request ID still match.
            EXPECT_EQ(reply.value("sender").toString() == "cam", fault != TransferReplyFault::wrongSender);
            EXPECT_EQ(payload.value("requestId").toString() == requestID, fault != TransferReplyFault::wrongRequestID);
            EXPECT_EQ(payload.value("target").toString() == collector, fault != TransferReplyFault::wrongTarget);
            if (action == "TRANSFER_MODE_ACK") {
                // QJsonValue() is null, not undefined, so a reply without the key would fail even
                // if the script gave no value. For the error text below, a missing key and an
                // empty string count as the same.
                EXPECT_EQ(payload.value("accepted"), c.script.accepted.value_or(QJsonValue()));
                EXPECT_EQ(payload.value("error").toString(), c.script.error.value_or(QString()));
            }
        }
    }
    const QList<RecordedCameraRequest> requests = simulator.requests();
    ASSERT_EQ(requests.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(requests.first().kind, RecordedCameraRequest::Kind::datagram);
    // The command is logged byte for byte as it was sent.
    EXPECT_EQ(requests.first().bytes, command);
}

} // namespace
} // namespace orvo
