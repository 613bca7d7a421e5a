#pragma once

#include "RecordedCameraRequest.h"
#include "SimulatedCameraConfig.h"
#include "live/UniqueFd.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace orvo::camerasim {

class CameraSimulator;

// Handles a TCP connection whose first byte asked for previews (1, 2, 4 or
// 5). Runs on the simulator's I/O thread: it must hand long work (a stream)
// to a thread of its own and return at once.
using PreviewRequestHandler = std::function<void(UniqueFd connection, quint8 requestByte)>;

// One camera of a CameraSimulator. Thread-safe: tests call it while the
// simulator's I/O thread answers its requests.
class SimulatedCamera {
public:
    SimulatedCamera(CameraSimulator& simulator, SimulatedCameraConfig config);
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    const QString& id() const { return m_config.id; }
    const QString& address() const { return m_config.address; }
    quint16 udpPort() const { return m_udpPort; }
    quint16 tcpPort() const { return m_tcpPort; }

    // Sends one status datagram now with the next ordering keys, applying the
    // next scripted fault.
    void sendStatus();
    // Sends these exact bytes from the camera's UDP socket to its destination.
    void sendRaw(const QByteArray& datagram);
    // The next status packet as it would go out, advancing the ordering keys.
    QByteArray nextStatusPacket();

    void setStatusValue(const QString& key, const QJsonValue& value);
    void removeStatusValue(const QString& key);
    void setName(const QString& name);
    void scriptFaults(const QList<DatagramFault>& faults);
    void setOrdering(OrderingKeys ordering);
    QString sessionID() const;
    qint64 sequence() const; // of the last status sent

    void setTransferModeScript(const TransferModeScript& script);
    // Sends one Transfer Mode reply now (from the camera's UDP socket, or its
    // alternate address) to the desktop address and port given.
    void sendTransferModeReply(const TransferModeReplyEnvelope& reply, const QString& toAddress, quint16 toPort,
        bool fromAlternateAddress = false);

    void setIdentityScript(const IdentityScript& script);
    void setPreviewRequestHandler(PreviewRequestHandler handler);
    // While false the camera accepts no TCP connection: they wait in its
    // listen queue, and once that is full, connecting stalls.
    void setAccepting(bool accepting);

    // A 4-byte big-endian length followed by `packet`.
    static QByteArray framed(const QByteArray& packet);

private:
    friend class CameraSimulator;

    CameraStatusEnvelope nextEnvelopeLocked();
    void sendDatagramLocked(const QByteArray& datagram);
    void handleDatagram(const QByteArray& datagram, const QString& fromAddress, quint16 fromPort);
    void handleStreamRequest(UniqueFd connection, quint8 requestByte, const QString& peer, quint16 peerPort);
    bool isAccepting() const;

    CameraSimulator& m_simulator;
    const SimulatedCameraConfig m_config;
    UniqueFd m_udp;
    UniqueFd m_alternateUDP;
    UniqueFd m_listener;
    quint16 m_udpPort = 0;
    quint16 m_tcpPort = 0;

    mutable std::mutex m_mutex;
    QString m_name;
    QJsonObject m_status;
    OrderingKeys m_ordering;
    QString m_sessionID;
    qint64 m_sequence = -1;
    qint64 m_lastSentMs = 0;
    QList<DatagramFault> m_faults;
    std::optional<QByteArray> m_heldBack;
    TransferModeScript m_transferMode;
    IdentityScript m_identity;
    PreviewRequestHandler m_previewHandler;
    bool m_accepting = true;
};

} // namespace orvo::camerasim
