/*
 * Listens for TLS connections on one address and gives each its own thread, which performs the
 * handshake and passes the connection to the handler for HTTP/1.1 requests and replies. The
 * constructor binds and starts the accept thread; that thread sleeps until a client arrives or the
 * wake descriptor fires, then adds a list node and starts its connection thread. One mutex guards
 * the node list and the TLS context, which is replaced rather than edited when the identity
 * changes. Stopping joins the accept thread first, then wakes and joins the connection threads.
 */
#include "TlsServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace orvo::phonesim {

namespace {

// Checked before each read, so the buffer can pass this limit by up to one 16 KiB chunk.
constexpr qsizetype kMaximumHeaderBytes = 64 * 1024;
constexpr qsizetype kMaximumBodyBytes = 1024 * 1024;

// Reads errno, so cleanup that precedes a call must save and restore it.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("phone simulator: " + what + ": " + std::strerror(errno));
}

} // namespace

std::optional<QByteArray> ServerRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

ServerConnection::ServerConnection(SSL* ssl, int fd, const std::atomic<bool>& stopping)
    : m_ssl(ssl), m_fd(fd), m_stopping(stopping)
{ }

// Bytes left in m_buffer by the previous call are searched before the socket is read, so requests
// sent back to back are returned one by one.
std::optional<ServerRequest> ServerConnection::readRequest()
{
    char chunk[16 * 1024];
    qsizetype headerEnd = -1;
    while ((headerEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
        if (m_buffer.size() > kMaximumHeaderBytes || m_stopping)
            return std::nullopt;
        const int n = SSL_read(m_ssl, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, n);
    }
    ServerRequest request;
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[2] != "HTTP/1.1")
        return std::nullopt;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at '\n' leaves a '\r' on every line but the last, whose line end was cut off
        // with the blank line.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // Rejects a line without a colon and one with an empty name. Only the first colon
        // separates: "Host: a:80" gives "Host" and "a:80".
        if (colon <= 0)
            return std::nullopt;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // The 4 skips the blank line's "\r\n\r\n"; what remains is the start of the body.
    m_buffer.remove(0, headerEnd + 4);
    bool ok = true;
    const qsizetype length = request.header("Content-Length").value_or("0").toLongLong(&ok);
    // A missing Content-Length counts as 0. Any Transfer-Encoding is refused because the body is
    // read by its length alone.
    if (!ok || length < 0 || length > kMaximumBodyBytes || request.header("Transfer-Encoding"))
        return std::nullopt;
    while (m_buffer.size() < length) {
        const int n = SSL_read(m_ssl, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, n);
    }
    request.body = m_buffer.left(length);
    m_buffer.remove(0, length);
    return request;
}

bool ServerConnection::write(const char* data, size_t length)
{
    while (length > 0) {
        if (m_stopping)
            return false;
        // The cap keeps the length within int and lets m_stopping be checked between pieces: 2.5
        // MiB takes three rounds.
        const int n = SSL_write(m_ssl, data, int(std::min<size_t>(length, 1 << 20)));
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool ServerConnection::waitUntil(
    const std::function<bool()>& released, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    // The condition is tested first, so a release wins over a deadline that has passed as well.
    while (!released()) {
        if (m_stopping || (deadline && std::chrono::steady_clock::now() >= *deadline))
            return false;
        // The 10 ms poll doubles as the pause between checks. It asks only for hang-up events, so
        // request bytes that arrive meanwhile stay unread for readRequest.
        pollfd p{m_fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return false;
    }
    return true;
}

void ServerConnection::resetWhenDone()
{
    // Closing with a zero linger time sends a reset instead of a FIN.
    const linger abortive{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    // Makes serve skip SSL_shutdown, which would otherwise send a TLS close before the reset.
    m_reset = true;
}

void TlsServer::ContextDeleter::operator()(SSL_CTX* context) const
{
    SSL_CTX_free(context);
}

TlsServer::Context TlsServer::makeContext(const TlsIdentity& identity, bool requestClientCertificate)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        throw std::runtime_error("phone simulator: SSL_CTX_new");
    // Owned before the first check that can throw, so a failure below still frees the context.
    Context owned(context, ContextDeleter());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(context, identity.certificate()) != 1
        || SSL_CTX_use_PrivateKey(context, identity.key()) != 1)
        throw std::runtime_error("phone simulator: certificate does not fit the key");
    // No tickets or session cache: every connection presents its certificate.
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // The callback accepts whatever certificate comes, and SSL_VERIFY_PEER alone lets a client
    // answer with none.
    if (requestClientCertificate)
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
    return owned;
}

TlsServer::TlsServer(const QString& address, quint16 port, const TlsIdentity& identity, Handler handler)
    : m_handler(std::move(handler)), m_identity(identity), m_context(makeContext(identity, false))
{
    // A peer that hangs up mid-reply must not kill the process.
    ::signal(SIGPIPE, SIG_IGN);
    // A numeric address only; an IPv6 one may carry its zone ("fe80::1%eth0").
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.toLatin1().constData(), std::to_string(port).c_str(), &hints, &found) != 0)
        throw std::runtime_error("phone simulator: not an IP address: " + address.toStdString());
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
    m_listenFd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        fail("socket");
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Keeps an IPv6 listener from also taking IPv4 connections.
    if (found->ai_family == AF_INET6)
        ::setsockopt(m_listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(m_listenFd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(m_listenFd, 16) != 0) {
        // close may overwrite the errno that fail reports.
        const int saved = errno;
        ::close(m_listenFd);
        errno = saved;
        fail("bind " + address.toStdString());
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Read back from the socket because with port 0 the kernel has picked the number.
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    // Started last, since the loop uses both descriptors at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

TlsServer::~TlsServer()
{
    stop();
}

// Connections already accepted hold their own reference to the old context and keep its
// certificate.
void TlsServer::setIdentity(const TlsIdentity& identity)
{
    std::lock_guard lock(m_mutex);
    m_identity = identity;
    m_context = makeContext(m_identity, m_requestClientCertificate);
}

void TlsServer::setRequestsClientCertificate(bool request)
{
    std::lock_guard lock(m_mutex);
    m_requestClientCertificate = request;
    m_context = makeContext(m_identity, m_requestClientCertificate);
}

// Shuts sockets down without closing them: this wakes a thread blocked in a read, and that thread
// then closes its own descriptor.
void TlsServer::dropConnections()
{
    std::lock_guard lock(m_mutex);
    for (Connection& connection : m_connections)
        if (!connection.done)
            ::shutdown(connection.fd, SHUT_RDWR);
}

// Later calls return at once, so the destructor may follow an explicit stop. A handler must not
// call this, as its thread would have to join itself.
void TlsServer::stop()
{
    if (m_stopping.exchange(true))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    // Joined before the connections are dropped, so that none can be added afterwards.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    dropConnections();
    std::list<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        // Moved out so the joins run without the lock, which each serve needs in order to finish.
        // Splicing leaves the nodes in place in memory, and the threads' references stay valid.
        connections.splice(connections.end(), m_connections);
    }
    for (Connection& connection : connections)
        if (connection.thread.joinable())
            connection.thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

void TlsServer::reapFinished()
{
    std::list<Connection> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // Taken before the splice, after which `it` belongs to the other list.
            auto next = std::next(it);
            if (it->done)
                finished.splice(finished.end(), m_connections, it);
            it = next;
        }
    }
    for (Connection& connection : finished)
        connection.thread.join();
}

void TlsServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // The wake descriptor is never read, so it stays readable once stop has written to it.
        if (m_stopping || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Must precede the lock below, because it takes the same non-recursive mutex. Finished
        // threads are thus joined at the next accept or in stop.
        reapFinished();
        ++m_accepted;
        std::lock_guard lock(m_mutex);
        Connection& connection = m_connections.emplace_back();
        connection.fd = fd;
        // The context is copied here under the lock, so a later identity change cannot affect this
        // handshake.
        connection.thread = std::thread([this, &connection, context = m_context] { serve(connection, context); });
    }
}

void TlsServer::serve(Connection& connection, Context context)
{
    SSL* ssl = SSL_new(context.get());
    SSL_set_fd(ssl, connection.fd);
    if (SSL_accept(ssl) == 1) {
        ServerConnection served(ssl, connection.fd, m_stopping);
        m_handler(served);
        if (!served.resetsWhenDone())
            SSL_shutdown(ssl);
    } else {
        // Also counts handshakes cut short by dropConnections or stop.
        ++m_handshakesFailed;
    }
    // Leaves the socket open, as SSL_set_fd does not hand over ownership of the descriptor.
    SSL_free(ssl);
    ERR_clear_error();
    // Under the lock, so that dropConnections never shuts down a reused fd.
    std::lock_guard lock(m_mutex);
    ::close(connection.fd);
    // Set in the same locked section as the close, so whoever sees it false under the lock still
    // has an open descriptor.
    connection.done = true;
}

} // namespace orvo::phonesim
