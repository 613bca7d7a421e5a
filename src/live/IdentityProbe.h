#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace orvo {

// One identity probe: connects to a camera's preview port, asks with the
// single byte 3 and reads the reply, a 4-byte big-endian length L (1 to
// 8,192) and then exactly L bytes of one camera packet. Nothing after them is
// read. The whole exchange, connection set-up included, has `timeout` from
// start(). Lives on the thread that runs its owner's event loop.
class IdentityProbe : public QObject {
    Q_OBJECT
public:
    static constexpr char identityProbeRequest = 3;
    static constexpr quint32 maximumReplyLength = 8192;

    // Called once: the packet bytes, or no value when the probe failed
    // (refused, timed out, closed early, a length out of range).
    using Finished = std::function<void(std::optional<QByteArray> packet)>;

    IdentityProbe(QHostAddress host, quint16 port, std::chrono::milliseconds timeout, Finished finished,
        QObject* parent = nullptr);
    // Aborts without reporting: the owner is going away.
    ~IdentityProbe() override;

    void start();
    // Ends the probe without reporting; abort() rather than close(), so
    // nothing waits for unsent data.
    void cancel();

    const QHostAddress& host() const noexcept { return m_host; }

private:
    void onConnected();
    void readReply();
    void finish(std::optional<QByteArray> packet);

    QHostAddress m_host;
    quint16 m_port;
    std::chrono::milliseconds m_timeout;
    Finished m_finished;
    QTcpSocket m_socket;
    QTimer m_timer;
    std::optional<quint32> m_length; // once the length has been read
    bool m_done = false;
};

} // namespace orvo
