/*
 * Serves the sockets of all simulated cameras from one background thread built around poll().
 * Public calls change shared state under m_mutex, and those that affect the wait also write to an
 * eventfd so that the loop notices. Each pass copies the shared state, waits, handles datagrams,
 * new connections and request bytes, retires closed connections and sends status datagrams when
 * due. Incoming requests are recorded first and then passed to their camera. Pending connections
 * and the next send time belong to the thread alone and need no lock.
 */
#include "CameraSimulator.h"

#include "SimSockets.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace orvo::camerasim {

namespace {

using Clock = std::chrono::steady_clock;

// A connection that sends no request byte within this time is dropped.
constexpr auto requestByteTimeout = std::chrono::seconds(5);

} // namespace

CameraSimulator::CameraSimulator() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_wake)
        throw std::runtime_error("cannot create the simulator's wake-up descriptor");
    // Started only after the descriptor is known to be good, so the throw above never leaves a
    // running thread behind.
    m_thread = std::thread([this] { run(); });
}

CameraSimulator::~CameraSimulator()
{
    // The flag must be set before the wake-up; the other way round, the thread could use up the
    // wake-up, still see false and go back to waiting.
    m_stopping = true;
    wake();
    m_thread.join();
}

SimulatedCamera& CameraSimulator::addCamera(SimulatedCameraConfig config)
{
    auto camera = std::make_unique<SimulatedCamera>(*this, std::move(config));
    // Stays valid as the vector grows, because the vector holds pointers and the camera itself
    // does not move.
    SimulatedCamera& added = *camera;
    {
        const std::lock_guard lock(m_mutex);
        m_cameras.push_back(std::move(camera));
    }
    // The current wait began without this camera's sockets, so the loop has to start a new pass to
    // include them.
    wake();
    return added;
}

QList<SimulatedCamera*> CameraSimulator::cameras() const
{
    const std::lock_guard lock(m_mutex);
    QList<SimulatedCamera*> result;
    for (const auto& camera : m_cameras)
        result.append(camera.get());
    return result;
}

void CameraSimulator::startSending(std::chrono::nanoseconds interval)
{
    {
        const std::lock_guard lock(m_mutex);
        // An interval of 0 means no sending, which is how stopSending() works.
        m_sendInterval = interval;
    }
    wake();
}

void CameraSimulator::stopSending()
{
    startSending(std::chrono::nanoseconds(0));
}

QList<RecordedCameraRequest> CameraSimulator::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void CameraSimulator::clearRequests()
{
    const std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void CameraSimulator::wake()
{
    // An eventfd takes an 8-byte integer and adds it to a counter, so several wake-ups before the
    // next read merge into one.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

void CameraSimulator::record(RecordedCameraRequest request)
{
    request.receivedAt = Clock::now();
    const std::lock_guard lock(m_mutex);
    m_requests.append(std::move(request));
}

void CameraSimulator::hold(UniqueFd connection)
{
    const std::lock_guard lock(m_mutex);
    m_held.push_back(std::move(connection));
}

void CameraSimulator::drainDatagrams(SimulatedCamera& camera)
{
    // Larger than any UDP payload, so no datagram is cut short. The loop ends only when recvfrom()
    // fails, which requires a non-blocking socket.
    std::array<char, 65536> buffer;
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = ::recvfrom(
            camera.m_udp.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const QByteArray datagram(buffer.data(), received);
        const QString peer = sockets::dotted(from);
        const quint16 peerPort = ntohs(from.sin_port);
        // Recorded before it is handled, so that whoever sees the camera's answer already finds
        // the request in requests().
        record({RecordedCameraRequest::Kind::datagram, camera.id(), peer, peerPort, datagram, {}});
        camera.handleDatagram(datagram, peer, peerPort);
    }
}

void CameraSimulator::acceptConnections(SimulatedCamera& camera)
{
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        UniqueFd fd(::accept4(
            camera.m_listener.get(), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd)
            return;
        m_connections.push_back(
            {std::move(fd), &camera, sockets::dotted(from), ntohs(from.sin_port), Clock::now() + requestByteTimeout});
    }
}

void CameraSimulator::readRequestByte(Connection& connection)
{
    unsigned char request = 0;
    const ssize_t received = ::recv(connection.fd.get(), &request, 1, 0);
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Either the peer closed without sending anything (0) or the socket failed. The emptied entry
    // is erased later by run().
    if (received != 1) {
        connection.fd.reset();
        return;
    }
    using Kind = RecordedCameraRequest::Kind;
    // 3 is an identity probe and 1, 2, 4 and 5 are preview requests; other values, such as 0 or 9,
    // are recorded as unknown and still reach the camera.
    const Kind kind = request == 3                                       ? Kind::identityProbe
        : (request == 1 || request == 2 || request == 4 || request == 5) ? Kind::previewRequest
                                                                         : Kind::unknownStreamRequest;
    record({kind, connection.camera->id(), connection.peer, connection.peerPort,
        QByteArray(1, static_cast<char>(request)), {}});
    connection.camera->handleStreamRequest(std::move(connection.fd), request, connection.peer, connection.peerPort);
}

void CameraSimulator::run()
{
    while (!m_stopping) {
        // Copies are taken so that the mutex is not held while waiting or handling requests;
        // record() locks the same mutex, which is not recursive.
        std::vector<SimulatedCamera*> cameras;
        std::chrono::nanoseconds sendInterval{0};
        std::vector<int> held;
        {
            const std::lock_guard lock(m_mutex);
            for (const auto& camera : m_cameras)
                cameras.push_back(camera.get());
            sendInterval = m_sendInterval;
            // Removes the slots that an earlier pass emptied when their peer closed.
            std::erase_if(m_held, [](const UniqueFd& fd) { return !fd; });
            for (const UniqueFd& fd : m_held)
                held.push_back(fd.get());
        }

        // Layout: wake-up, then per camera its UDP socket and its listener,
        // then pending connections, then held connections.
        std::vector<pollfd> fds;
        fds.push_back({m_wake.get(), POLLIN, 0});
        for (SimulatedCamera* camera : cameras) {
            fds.push_back({camera->m_udp.get(), POLLIN, 0});
            // poll() skips negative descriptors and reports no events for them, so a camera that
            // is not accepting still fills its two places and the index arithmetic below holds.
            fds.push_back({camera->isAccepting() ? camera->m_listener.get() : -1, POLLIN, 0});
        }
        for (const Connection& connection : m_connections)
            fds.push_back({connection.fd.get(), POLLIN, 0});
        for (const int fd : held)
            fds.push_back({fd, POLLIN, 0});

        const auto now = Clock::now();
        auto until = now + std::chrono::hours(1);
        if (sendInterval.count() > 0) {
            // Restarts the schedule after a fresh start, a changed interval or a long delay. At
            // 100 ms, a send time 250 ms in the past becomes now instead of causing a burst of
            // catch-up sends, while one 40 ms ahead is kept.
            if (m_nextSend < now - sendInterval || m_nextSend > now + sendInterval)
                m_nextSend = now;
            until = std::min(until, m_nextSend);
        }
        for (const Connection& connection : m_connections)
            until = std::min(until, connection.deadline);
        // Rounded up, because a remaining 0.4 ms cut to 0 would make the loop spin until the
        // deadline. Clamped at 0, since a negative timeout makes poll() wait without limit.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration(0)));
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(waitMs.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (m_stopping)
            break;

        // Reading resets the counter; otherwise the descriptor would stay readable and every later
        // poll() would return at once.
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake.get(), &count, sizeof count);
        }
        std::size_t index = 1;
        for (SimulatedCamera* camera : cameras) {
            if (fds[index++].revents & POLLIN)
                drainDatagrams(*camera);
            if (fds[index++].revents & POLLIN)
                acceptConnections(*camera);
        }
        // Counts only the connections that were polled, as those accepted just above have no entry
        // in fds. With one camera, two pending and one held connection, fds has 6 entries and
        // index is 3, so 6 - 3 - 1 = 2.
        const std::size_t pendingCount = fds.size() - index - held.size();
        for (std::size_t i = 0; i < pendingCount && i < m_connections.size(); ++i) {
            if (fds[index + i].revents & (POLLIN | POLLHUP | POLLERR))
                readRequestByte(m_connections[i]);
            else if (Clock::now() >= m_connections[i].deadline)
                m_connections[i].fd.reset();
        }
        index += pendingCount;
        // Erased only after the loop, since removing entries earlier would shift them against
        // their places in fds.
        std::erase_if(m_connections, [](const Connection& connection) { return !connection.fd; });

        // A held connection ends when its peer closes it.
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (!(fds[index + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Whatever a held peer sends is thrown away; only end of stream or a real error closes
            // the connection.
            std::array<char, 512> discard;
            const ssize_t received = ::recv(held[i], discard.data(), discard.size(), 0);
            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
                const std::lock_guard lock(m_mutex);
                for (UniqueFd& fd : m_held) {
                    if (fd.get() == held[i])
                        fd.reset();
                }
            }
        }

        if (sendInterval.count() > 0 && Clock::now() >= m_nextSend) {
            for (SimulatedCamera* camera : cameras)
                camera->sendStatus();
            // Advances from the planned time and not from now, so small delays do not add up and
            // slow the rate.
            m_nextSend += sendInterval;
        }
    }
}

} // namespace orvo::camerasim
