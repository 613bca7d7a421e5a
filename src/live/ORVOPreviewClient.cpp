/*
 * Fetches camera preview pictures over blocking TCP exchanges and hands them out as decoded images
 * or raw JPEG bytes. Each exchange runs in a fixed order: connect, send one request byte, then
 * read a four-byte length and that many payload bytes. The sockets are non-blocking, so waiting
 * happens in a poll that a time-out or the wake-up descriptor can end. Helpers report failure by
 * throwing, and the streaming entry point uses that to choose between falling back to a single
 * frame and ending the run. No state outlives a call.
 */
#include "live/ORVOPreviewClient.h"

#include "live/ORVOPreviewError.h"
#include "live/UniqueFd.h"

#include <QBuffer>
#include <QImageReader>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvo::ORVOPreviewClient {

namespace {

using Kind = ORVOPreviewError::Kind;

[[noreturn]] void fail(Kind kind)
{
    throw ORVOPreviewError(kind);
}

enum class Readiness { ready, timedOut, woken, failed };

// Waits for `events` on the socket, or for the wake-up descriptor, at most
// `timeout`.
Readiness waitFor(int fd, short events, std::chrono::milliseconds timeout, int wakeFd)
{
    // The deadline is fixed once, so interrupted polls don't stretch the wait: with 1500 ms and a
    // signal after 400 ms, the next poll gets about 1100 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative time-out would make poll wait forever, hence the clamp to 0. Without a
        // wake-up descriptor the second entry isn't passed at all.
        const int result = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::max<qint64>(left.count(), 0)));
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Readiness::failed;
        }
        // Tested before the socket's result, so a wake-up wins when both descriptors are ready.
        if (wakeFd >= 0 && fds[1].revents != 0) {
            return Readiness::woken;
        }
        if (result == 0) {
            return Readiness::timedOut;
        }
        // Ready also covers an error or hang-up on the socket; the caller's next socket call
        // brings that to light.
        return Readiness::ready;
    }
}

// Opens the connection, bounded by `timeout` as a whole. The address is
// checked before any socket exists; a non-blocking connect keeps a silent
// address from holding the thread.
UniqueFd connectTo(const QString& host, quint16 port, std::chrono::milliseconds timeout, int wakeFd)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const QByteArray text = host.toLatin1();
    if (host.isEmpty() || host.contains(QChar(u'\0')) || QString::fromLatin1(text) != host
        || ::inet_pton(AF_INET, text.constData(), &address.sin_addr) != 1) {
        fail(Kind::invalidHost);
    }
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (!socket) {
        fail(Kind::connectionFailed);
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // An interrupted connect carries on in the background, so it is waited for like one in
        // progress and not called again.
        if (errno != EINPROGRESS && errno != EINTR) {
            fail(Kind::connectionFailed);
        }
        if (waitFor(socket.get(), POLLOUT, timeout, wakeFd) != Readiness::ready) {
            fail(Kind::connectionFailed);
        }
        // A refused connection also makes the socket writable. SO_ERROR holds the real outcome,
        // with 0 meaning connected.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            fail(Kind::connectionFailed);
        }
    }
    return socket;
}

// Sends the request byte. Linux has no per-socket option against the
// broken-pipe signal, so the send itself suppresses it.
void sendMode(const UniqueFd& socket, quint8 mode, std::chrono::milliseconds timeout, int wakeFd)
{
    for (;;) {
        const ssize_t sent = ::send(socket.get(), &mode, 1, MSG_NOSIGNAL);
        if (sent == 1) {
            return;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            && waitFor(socket.get(), POLLOUT, timeout, wakeFd) == Readiness::ready) {
            continue;
        }
        fail(Kind::transportFailed);
    }
}

// Receives exactly `count` bytes; each wait for more lasts at most `timeout`.
QByteArray readExactly(const UniqueFd& socket, qint64 count, std::chrono::milliseconds timeout, int wakeFd)
{
    if (count < 1) {
        return {};
    }
    QByteArray buffer(static_cast<qsizetype>(count), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < count) {
        const ssize_t got = ::recv(socket.get(), buffer.data() + filled, static_cast<size_t>(count - filled), 0);
        if (got > 0) {
            filled += got;
            continue;
        }
        // A result of 0 means the peer closed the connection. It sets no errno, so it skips this
        // branch and fails, even when part of the data has arrived.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            && waitFor(socket.get(), POLLIN, timeout, wakeFd) == Readiness::ready) {
            continue;
        }
        fail(Kind::transportFailed);
    }
    return buffer;
}

// One frame: the length is checked before a single payload byte is read, and
// the buffer is exactly the announced length.
QByteArray readJPEG(const UniqueFd& socket, std::chrono::milliseconds timeout, int wakeFd)
{
    const QByteArray header = readExactly(socket, 4, timeout, wakeFd);
    // Big-endian length. The quint8 casts keep bytes from 0x80 up from being sign-extended: 00 01
    // 86 A0 gives 65536 + 34304 + 160 = 100000.
    const quint32 length = (quint32(quint8(header[0])) << 24) | (quint32(quint8(header[1])) << 16)
        | (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
    // The comparison is done in 64 bits, so a length of FF FF FF FF counts as 4294967295 and is
    // refused, not taken for -1.
    if (length < 1 || length > maximumFrameBytes) {
        fail(Kind::invalidLength);
    }
    return readExactly(socket, length, timeout, wakeFd);
}

QImage readImage(const UniqueFd& socket, std::chrono::milliseconds timeout, int wakeFd)
{
    const QByteArray payload = readJPEG(socket, timeout, wakeFd);
    // A payload with the wrong framing never reaches the decoder; both kinds of failure end as the
    // same null image.
    QImage image = isJPEG(payload) ? decode(payload) : QImage();
    if (image.isNull()) {
        fail(Kind::invalidJPEG);
    }
    return image;
}

QImage fetchImage(const QString& host, quint16 port, quint8 mode, std::chrono::milliseconds timeout, int wakeFd)
{
    const auto socket = connectTo(host, port, timeout, wakeFd);
    sendMode(socket, mode, timeout, wakeFd);
    return readImage(socket, timeout, wakeFd);
}

} // namespace

QString rawValue(Transport transport)
{
    return transport == Transport::persistent ? QStringLiteral("persistent") : QStringLiteral("legacy");
}

std::optional<Transport> transportFromRawValue(const QString& raw)
{
    // Compares against rawValue, so the texts are spelled in one place and both directions stay in
    // step.
    for (const auto transport : {Transport::persistent, Transport::legacy}) {
        if (rawValue(transport) == raw) {
            return transport;
        }
    }
    return std::nullopt;
}

bool isJPEG(const QByteArray& payload)
{
    return payload.size() >= 4 && quint8(payload[0]) == 0xFF && quint8(payload[1]) == 0xD8
        && quint8(payload[payload.size() - 2]) == 0xFF && quint8(payload[payload.size() - 1]) == 0xD9;
}

QImage decode(const QByteArray& payload)
{
    QBuffer buffer;
    // The data must be set before opening, because QBuffer ignores setData while it is open.
    buffer.setData(payload);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    // Orientation metadata is not applied, so the picture keeps the width and height checked
    // below.
    reader.setAutoTransform(false);
    // The header's size is read without decoding; refuse before the decoder
    // allocates and works for it.
    const QSize size = reader.size();
    // The product is formed in 64 bits because large JPEG dimensions overflow an int. 1920 x 1080
    // = 2073600 is just accepted, 1921 x 1080 = 2074680 is not. An unreadable header gives an
    // invalid size.
    if (!size.isValid() || qint64(size.width()) * qint64(size.height()) > maximumFramePixels) {
        return {};
    }
    return reader.read();
}

std::array<quint8, 2> requestModes(ORVOPreviewProfile profile)
{
    return {persistentMode(profile), legacyMode(profile)};
}

QByteArray fetchJPEG(
    const QString& host, quint16 serverPort, quint8 mode, std::chrono::milliseconds timeout, int wakeFd)
{
    const auto socket = connectTo(host, serverPort, timeout, wakeFd);
    sendMode(socket, mode, timeout, wakeFd);
    QByteArray payload = readJPEG(socket, timeout, wakeFd);
    // The decoded image serves as a test and is dropped; the caller gets the bytes as received.
    if (!isJPEG(payload) || decode(payload).isNull()) {
        fail(Kind::invalidJPEG);
    }
    return payload;
}

Transport receive(const QString& host, quint16 serverPort, ORVOPreviewProfile profile, bool preferLegacy,
    const ShouldContinue& shouldContinue, const OnFrame& onFrame, const Options& options)
{
    const int wakeFd = options.wakeFd;
    if (preferLegacy) {
        // This path never asks shouldContinue, and its failure goes straight to the caller.
        QImage image = fetchImage(host, serverPort, legacyMode(profile), options.singleFrameTimeout, wakeFd);
        onFrame(std::move(image), Transport::legacy);
        return Transport::legacy;
    }

    // A failure before the first frame leads to one single-frame request; one
    // after it ends the run.
    std::optional<ORVOPreviewError> beforeFirstFrame;
    bool delivered = false;
    try {
        const auto socket = connectTo(host, serverPort, options.persistentTimeout, wakeFd);
        sendMode(socket, persistentMode(profile), options.persistentTimeout, wakeFd);
        // A run withdrawn by now ends cleanly without having delivered a frame.
        if (!shouldContinue()) {
            return Transport::persistent;
        }
        QImage image = readImage(socket, options.persistentTimeout, wakeFd);
        for (;;) {
            // Set before the callback, so a preview error thrown from onFrame also ends the run
            // instead of starting the fallback.
            delivered = true;
            onFrame(std::move(image), Transport::persistent);
            if (!shouldContinue()) {
                return Transport::persistent;
            }
            // Refills the image that was moved into the callback. The loop has no normal exit: it
            // ends by the return above or by an exception.
            image = readImage(socket, options.persistentTimeout, wakeFd);
        }
    } catch (const ORVOPreviewError& error) {
        if (delivered) {
            throw;
        }
        // Kept as a copy, since the caught error is gone once the handler ends.
        beforeFirstFrame = error;
    }
    // Only connect, send and the first frame can get here.
    if (!shouldContinue()) {
        // A wake-up surfaces as an ordinary failure of the interrupted wait. Asking shouldContinue
        // tells the two apart, so a withdrawn run opens no second connection and reports its first
        // error.
        throw *beforeFirstFrame;
    }
    // If this request fails as well, its own error reaches the caller and the stored one is
    // dropped.
    QImage image = fetchImage(host, serverPort, legacyMode(profile), options.singleFrameTimeout, wakeFd);
    onFrame(std::move(image), Transport::legacy);
    return Transport::legacy;
}

} // namespace orvo::ORVOPreviewClient
