/*
 * Plays the camera's side of the preview protocol over TCP, with faults on demand. A client sends
 * one request byte; the answer is one length-prefixed JPEG, a paced stream of them, or whatever
 * the plan's fault calls for. Sockets arrive through the accept thread or adopt(), and both lead
 * to startConnection(), which gives each its own thread running serve(). m_mutex guards the plan,
 * the pictures, the request record and the connection list. Every blocking wait also polls
 * m_wakeFd, so that the destructor can end all threads.
 */
#include "PreviewServer.h"

#include "PreviewJpeg.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace orvo::camerasim {

namespace {

// Size of the frame sent for lengthMaximum; lengthTooLarge announces one byte more.
constexpr quint32 largestLength = 2 * 1024 * 1024;
// How long a connection may take to send its request byte.
constexpr int requestWaitMs = 5000;

// Modes 4 and 5 receive frames until the client leaves, 1 and 2 a single one. Modes 1 and 4 use
// the wall pictures, 2 and 5 the selected ones.
bool isPersistent(quint8 mode)
{
    return mode == 4 || mode == 5;
}

bool isSingleFrame(quint8 mode)
{
    return mode == 1 || mode == 2;
}

bool isWall(quint8 mode)
{
    return mode == 1 || mode == 4;
}

// Big-endian, so 2097152 becomes 00 20 00 00.
QByteArray lengthPrefix(quint32 length)
{
    QByteArray header(4, '\0');
    header[0] = char((length >> 24) & 0xFF);
    header[1] = char((length >> 16) & 0xFF);
    header[2] = char((length >> 8) & 0xFF);
    header[3] = char(length & 0xFF);
    return header;
}

} // namespace

// State of one served socket. plan and pictures are taken when the connection starts, so a later
// setPlan() affects new connections only. The serving thread holds a reference to this object,
// which must therefore keep its address until that thread is joined. recordIndex is the
// connection's slot in m_record, or -1 once the record has been cleared.
struct PreviewServer::Connection {
    int fd = -1;
    qsizetype recordIndex = 0;
    PreviewServerPlan plan;
    std::shared_ptr<const Pictures> pictures;
    std::atomic<bool> done{false};
    std::thread thread;
};

// Encoded pictures together with the settings they were made from, which picturesFor() compares.
// They are shared and never altered once built, so a running stream can go on using an old set
// after the plan has changed.
struct PreviewServer::Pictures {
    QSize wallSize;
    QSize selectedSize;
    int quality = 0;
    QList<QByteArray> wall;
    QList<QByteArray> selected;
};

PreviewServer::PreviewServer(QString address, PreviewServerPlan plan, quint16 port)
    : m_address(std::move(address)), m_plan(plan)
{
    m_pictures = picturesFor(plan);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    if (::inet_pton(AF_INET, m_address.toLatin1().constData(), &bound.sin_addr) != 1) {
        throw std::runtime_error("not an IPv4 address: " + m_address.toStdString());
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_listenFd < 0 || m_wakeFd < 0) {
        throw std::runtime_error(std::string("cannot make the preview socket: ") + std::strerror(errno));
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        // Saved at once, because close() may overwrite errno.
        const int error = errno;
        ::close(m_listenFd);
        ::close(m_wakeFd);
        throw std::runtime_error("cannot bind " + m_address.toStdString() + ": " + std::strerror(error));
    }
    // Reads the address back, since with port 0 the kernel picks the port.
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.sin_port);

    if (plan.fault == PreviewFault::acceptQueueFull) {
        // The smallest queue, filled by connections of our own and never
        // accepted: the kernel then drops further connection attempts, so a
        // client's connect stalls as it would against a wedged camera.
        ::listen(m_listenFd, 0);
        fillAcceptQueue();
        return;
    }
    ::listen(m_listenFd, 64);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// Opens no listening socket; connections come in through adopt() alone.
PreviewServer::PreviewServer(WithoutListener, PreviewServerPlan plan) : m_plan(plan)
{
    m_pictures = picturesFor(plan);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        throw std::runtime_error(std::string("cannot make the preview wake-up: ") + std::strerror(errno));
    }
}

PreviewServer::~PreviewServer()
{
    // The flag is set before the wake-up so that a woken thread finds it. Nothing reads the
    // eventfd, so it stays readable and wakes every poll, present or future, with this one write.
    m_stopping = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    // The accept thread goes first because it adds to m_connections. m_mutex is not held while
    // joining, as the serving threads still need it to finish.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    for (Connection& connection : m_connections) {
        if (connection.thread.joinable()) {
            connection.thread.join();
        }
    }
    for (const int fd : m_fillerFds) {
        ::close(fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
    ::close(m_wakeFd);
}

void PreviewServer::setPlan(const PreviewServerPlan& plan)
{
    // picturesFor() locks m_mutex itself and may have many pictures to encode, so it runs before
    // the lock is taken here.
    auto pictures = picturesFor(plan);
    const std::lock_guard lock(m_mutex);
    m_plan = plan;
    m_pictures = std::move(pictures);
}

PreviewServerPlan PreviewServer::plan() const
{
    const std::lock_guard lock(m_mutex);
    return m_plan;
}

void PreviewServer::setOtherRequestHandler(OtherRequestHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_otherRequest = std::move(handler);
}

QList<QByteArray> PreviewServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_record;
}

QList<quint8> PreviewServer::requestModes() const
{
    // Connections whose request byte has not arrived have an empty slot and are left out.
    QList<quint8> modes;
    for (const QByteArray& bytes : requests()) {
        if (!bytes.isEmpty()) {
            modes.append(quint8(bytes[0]));
        }
    }
    return modes;
}

bool PreviewServer::waitForRequests(qsizetype count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // Counts the connections that have sent something, not the open ones. On timeout the result is
    // whether the count was reached by then.
    return m_recorded.wait_for(lock, limit, [&] {
        return std::count_if(m_record.cbegin(), m_record.cend(), [](const QByteArray& bytes) {
            return !bytes.isEmpty();
        }) >= count;
    });
}

void PreviewServer::clearRecord()
{
    const std::lock_guard lock(m_mutex);
    // Connections still open keep writing into their slots.
    for (QByteArray& bytes : m_record) {
        bytes.clear();
    }
    m_record.clear();
    // The old indexes would point past the end of the emptied list. With -1, later bytes from
    // these connections go unrecorded.
    for (Connection& connection : m_connections) {
        connection.recordIndex = -1;
    }
}

std::shared_ptr<const PreviewServer::Pictures> PreviewServer::picturesFor(const PreviewServerPlan& plan)
{
    {
        const std::lock_guard lock(m_mutex);
        // The same lower bound of 1 is used here and in the loop below, so a plan with
        // distinctFrames 0 still matches its one stored picture. It also means neither list is
        // ever empty, which serve() relies on for front() and the modulo.
        if (m_pictures && m_pictures->wallSize == plan.wallSize && m_pictures->selectedSize == plan.selectedSize
            && m_pictures->quality == plan.quality && m_pictures->wall.size() == std::max(plan.distinctFrames, 1)) {
            return m_pictures;
        }
    }
    // Encoding happens outside the lock so that running connections are not held up.
    auto pictures = std::make_shared<Pictures>();
    pictures->wallSize = plan.wallSize;
    pictures->selectedSize = plan.selectedSize;
    pictures->quality = plan.quality;
    for (int index = 0; index < std::max(plan.distinctFrames, 1); ++index) {
        pictures->wall.append(PreviewJpeg::generate(plan.wallSize, index, plan.quality));
        pictures->selected.append(PreviewJpeg::generate(plan.selectedSize, index, plan.quality));
    }
    return pictures;
}

// Needs m_port, so it runs after the port has been read back. The sockets are non-blocking because
// a connect that the full queue drops would otherwise stall here.
void PreviewServer::fillAcceptQueue()
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(m_port);
    ::inet_pton(AF_INET, m_address.toLatin1().constData(), &target.sin_addr);
    for (int filler = 0; filler < 3; ++filler) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            continue;
        }
        ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        // Kept open until destruction, since these connections are what occupies the queue.
        m_fillerFds.push_back(fd);
    }
    // Let the handshakes of the fillers settle so that the queue is full
    // before any client tries.
    for (const int fd : m_fillerFds) {
        // A filler that never connects costs 100 ms, so the wait is at most about 300 ms.
        pollfd waitFor{fd, POLLOUT, 0};
        ::poll(&waitFor, 1, 100);
    }
}

// The caller must hold m_mutex. The join does not wait noticeably, because done is the last thing
// a serving thread sets, after its last use of that mutex.
void PreviewServer::reapFinished()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void PreviewServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The wake-up is checked before accepting, so a client that arrives during shutdown is not
        // taken on.
        if (fds[1].revents != 0 || m_stopping) {
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        startConnection(fd, std::nullopt);
    }
}

// Takes over a socket whose request byte another listener has already read, and closes it in the
// end. It must be non-blocking, or a send or recv could hang where the wake-up cannot reach it.
void PreviewServer::adopt(int fd, quint8 requestByte)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    startConnection(fd, requestByte);
}

void PreviewServer::startConnection(int fd, std::optional<quint8> requestByte)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Held until the thread is assigned, so that reapFinished(), which runs under the same lock,
    // cannot meet a finished connection whose thread is not yet joinable. It also ensures that
    // plan and pictures belong together.
    const std::lock_guard lock(m_mutex);
    if (m_stopping) {
        ::close(fd);
        return;
    }
    reapFinished();
    Connection& connection = m_connections.emplace_back();
    connection.fd = fd;
    connection.plan = m_plan;
    connection.pictures = m_pictures;
    // The size before the append is the index of the slot added next.
    connection.recordIndex = m_record.size();
    m_record.append(requestByte ? QByteArray(1, char(*requestByte)) : QByteArray());
    if (requestByte) {
        m_recorded.notify_all();
    }
    ++m_openConnections;
    // The order at the end matters: the socket is closed before the open count drops, and done
    // comes last because the connection may be erased as soon as it is set.
    connection.thread = std::thread([this, &connection, requestByte] {
        serve(connection, requestByte);
        ::close(connection.fd);
        --m_openConnections;
        connection.done = true;
    });
}

// Waits ms milliseconds, or without limit if ms is negative, recording what the client sends
// meanwhile. Returns true only when the time has passed; false means the client left, an error
// occurred or the server is stopping. The deadline is fixed at the start, so incoming bytes do not
// prolong the wait, and with 0 it returns without polling.
bool PreviewServer::idle(int fd, int ms, Connection& connection)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping) {
        int wait = -1;
        if (ms >= 0) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return true;
            }
            wait = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        if (fds[0].revents != 0) {
            char buffer[256];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero bytes means the client has closed its side; EAGAIN and EINTR only mean trying
            // again.
            if (got <= 0) {
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                return false;
            }
            const std::lock_guard lock(m_mutex);
            if (connection.recordIndex >= 0) {
                m_record[connection.recordIndex].append(buffer, static_cast<qsizetype>(got));
            }
            m_recorded.notify_all();
        }
    }
    return false;
}

// Sends everything or returns false. A client that reads slowly holds its own thread here until
// there is room in the socket buffer or the server stops.
bool PreviewServer::sendAll(int fd, const QByteArray& bytes, Connection& connection)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (m_stopping) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a departed client into an error instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
    }
    Q_UNUSED(connection);
    return true;
}

bool PreviewServer::sendFrameHeader(int fd, quint32 length, Connection& connection)
{
    return sendAll(fd, lengthPrefix(length), connection);
}

bool PreviewServer::sendFrame(int fd, const QByteArray& payload, Connection& connection)
{
    if (!sendAll(fd, lengthPrefix(static_cast<quint32>(payload.size())) + payload, connection)) {
        return false;
    }
    // Counts frames handed to the kernel in full, which does not mean the client has read them.
    ++m_framesSent;
    return true;
}

// Runs on the connection's own thread. Returning is how it hangs up, because the thread function
// in startConnection() then closes the socket.
void PreviewServer::serve(Connection& connection, std::optional<quint8> requestByte)
{
    const int fd = connection.fd;
    const PreviewServerPlan& plan = connection.plan;

    // The request byte, unless another listener read it.
    quint8 mode = requestByte.value_or(0);
    if (!requestByte) {
        // One deadline for the whole wait; a client that sends nothing for 5 seconds is
        // disconnected without an answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(requestWaitMs);
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[1].revents != 0) {
                return;
            }
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                return;
            }
            // Just one byte is read here. Anything sent after it is picked up and recorded by
            // idle().
            if (got == 1) {
                const std::lock_guard lock(m_mutex);
                if (connection.recordIndex >= 0) {
                    m_record[connection.recordIndex].append(byte);
                }
                m_recorded.notify_all();
                mode = quint8(byte);
                break;
            }
        }
    }

    if (!isPersistent(mode) && !isSingleFrame(mode)) {
        OtherRequestHandler handler;
        {
            // The handler is copied under the lock but called without it, so a slow one does not
            // block other connections. Its bytes go out as they are, with no length prefix.
            const std::lock_guard lock(m_mutex);
            handler = m_otherRequest;
        }
        if (handler) {
            sendAll(fd, handler(mode), connection);
        }
        return;
    }

    // A request outside the plan's fault scope is served as if no fault were set.
    const bool faultApplies = plan.faultScope == PreviewFaultScope::everyRequest
        || (plan.faultScope == PreviewFaultScope::persistentRequests && isPersistent(mode))
        || (plan.faultScope == PreviewFaultScope::singleFrameRequests && isSingleFrame(mode));
    const PreviewFault fault = faultApplies ? plan.fault : PreviewFault::none;
    const QList<QByteArray>& pictures = isWall(mode) ? connection.pictures->wall : connection.pictures->selected;
    const double fps = isWall(mode) ? plan.wallFPS : plan.selectedFPS;
    // 25 frames a second gives 40 ms and 30 gives 33, as the fraction is cut off. A rate of zero
    // or less falls back to one frame a second.
    const int intervalMs = fps > 0 ? static_cast<int>(1000.0 / fps) : 1000;

    // Cases that break go on to normal serving below; those that return have given their whole
    // answer.
    switch (fault) {
    case PreviewFault::none:
    case PreviewFault::acceptQueueFull:
        break;
    case PreviewFault::persistentRefused:
        if (isPersistent(mode)) {
            return;
        }
        break;
    case PreviewFault::lengthZero:
        sendFrameHeader(fd, 0, connection);
        // Holding the connection open makes the client react to the length itself, not to a
        // hang-up.
        idle(fd, -1, connection);
        return;
    case PreviewFault::lengthMaximum:
        if (sendFrame(fd, PreviewJpeg::paddedTo(pictures.front(), largestLength), connection) && isPersistent(mode)) {
            idle(fd, -1, connection);
        }
        return;
    case PreviewFault::lengthTooLarge:
        // Announces 2097153 bytes and sends none of them.
        sendFrameHeader(fd, largestLength + 1, connection);
        idle(fd, -1, connection);
        return;
    case PreviewFault::truncatedPayload: {
        const QByteArray& picture = pictures.front();
        // The prefix gives the full size but half the picture follows, so for 10001 bytes the
        // client gets 5000 and then the connection closes.
        sendAll(fd, lengthPrefix(static_cast<quint32>(picture.size())) + picture.left(picture.size() / 2), connection);
        return;
    }
    case PreviewFault::markersOnly:
        // A start marker directly followed by an end marker, with no picture data between them.
        sendFrame(fd, QByteArray::fromHex("FFD8FFD9"), connection);
        idle(fd, -1, connection);
        return;
    case PreviewFault::threeBytePayload:
        sendFrame(fd, QByteArray::fromHex("FFD8FF"), connection);
        idle(fd, -1, connection);
        return;
    case PreviewFault::silentBeforeFirstFrame:
        idle(fd, -1, connection);
        return;
    case PreviewFault::silentAfterFirstFrame:
        if (sendFrame(fd, pictures.front(), connection)) {
            idle(fd, -1, connection);
        }
        return;
    case PreviewFault::decompressionBomb:
        sendFrame(fd, PreviewJpeg::withDeclaredSize(pictures.front(), plan.bombSize), connection);
        idle(fd, -1, connection);
        return;
    // Takes effect in the stream loop below; a single-frame request under this fault gets a good
    // picture.
    case PreviewFault::invalidAfterFrames:
        break;
    }

    if (isSingleFrame(mode)) {
        sendFrame(fd, pictures.front(), connection);
        return;
    }
    // A persistent stream at the plan's rate until the client leaves.
    auto next = std::chrono::steady_clock::now();
    for (int index = 0;; ++index) {
        // index starts at 0, so exactly goodFramesBeforeFault good frames go out first.
        if (fault == PreviewFault::invalidAfterFrames && index == plan.goodFramesBeforeFault) {
            QByteArray notJPEG = pictures.front();
            // Overwrites the last byte, which belongs to the end marker, while the size and the
            // start of the picture stay as they were.
            notJPEG[notJPEG.size() - 1] = '\0';
            sendFrame(fd, notJPEG, connection);
            idle(fd, -1, connection);
            return;
        }
        if (!sendFrame(fd, pictures[index % pictures.size()], connection)) {
            return;
        }
        // Advancing from the previous due time instead of from now keeps the rate from drifting.
        // After a stall, frames follow without pause until the schedule is caught up.
        next += std::chrono::milliseconds(intervalMs);
        const auto wait
            = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
        // The lower bound of 0 is needed because idle() takes a negative time as no limit, and a
        // late frame would then stop the stream.
        if (!idle(fd, static_cast<int>(std::max<qint64>(wait, 0)), connection)) {
            return;
        }
    }
}

} // namespace orvo::camerasim
