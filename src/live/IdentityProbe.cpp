#include "live/IdentityProbe.h"

#include <QNetworkProxy>
#include <QtEndian>

namespace orvo {

namespace {

constexpr qint64 lengthBytes = 4;

} // namespace

IdentityProbe::IdentityProbe(
    QHostAddress host, quint16 port, std::chrono::milliseconds timeout, Finished finished, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_timeout(timeout), m_finished(std::move(finished)),
      m_socket(this), m_timer(this)
{
    // Qt never buffers more than one reply: a peer that sends more cannot
    // grow this process's memory.
    m_socket.setReadBufferSize(lengthBytes + maximumReplyLength);
    // Cameras are on the local network: a proxy named by the environment
    // would see every probed address and answer in the cameras' place.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    connect(&m_socket, &QTcpSocket::connected, this, &IdentityProbe::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &IdentityProbe::readReply);
    // Data that arrived with the peer's close is still read first.
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        readReply();
        finish(std::nullopt);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        readReply();
        finish(std::nullopt);
    });
}

IdentityProbe::~IdentityProbe()
{
    cancel();
}

void IdentityProbe::start()
{
    m_timer.start(m_timeout);
    m_socket.connectToHost(m_host, m_port);
}

void IdentityProbe::cancel()
{
    m_done = true;
    m_timer.stop();
    // Disconnected before abort(), which can itself emit disconnected and would otherwise call
    // back into this probe.
    m_socket.disconnect(this);
    m_socket.abort();
}

void IdentityProbe::onConnected()
{
    if (m_done)
        return;
    const char request = identityProbeRequest;
    if (m_socket.write(&request, 1) != 1)
        finish(std::nullopt);
}

void IdentityProbe::readReply()
{
    if (m_done)
        return;
    // TCP may deliver the reply in pieces, so this runs again for each arrival; m_length remembers
    // that the header has been consumed.
    if (!m_length) {
        if (m_socket.bytesAvailable() < lengthBytes)
            return;
        uchar header[lengthBytes];
        if (m_socket.read(reinterpret_cast<char*>(header), lengthBytes) != lengthBytes)
            return finish(std::nullopt);
        // The bytes 00 00 01 2C give 300; the packet is then awaited until 300 bytes are buffered.
        // The read buffer has room for the largest length accepted here.
        const quint32 length = qFromBigEndian<quint32>(header);
        if (length == 0 || length > maximumReplyLength)
            return finish(std::nullopt);
        m_length = length;
    }
    if (m_socket.bytesAvailable() < qint64(*m_length))
        return;
    QByteArray packet = m_socket.read(*m_length);
    if (packet.size() != qsizetype(*m_length))
        return finish(std::nullopt);
    finish(std::move(packet));
}

void IdentityProbe::finish(std::optional<QByteArray> packet)
{
    if (m_done)
        return;
    // Sets m_done, so a second finish() returns early and the callback, moved out below, is not
    // called empty.
    cancel();
    // Moved out first: the callback may destroy this probe's owner's record.
    Finished finished = std::move(m_finished);
    finished(std::move(packet));
}

} // namespace orvo
