#pragma once

#include "TlsIdentity.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace orvo::phonesim {

// One HTTP/1.1 request as read from a connection.
struct ServerRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;

    // The first header of that name (case-insensitive), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// One accepted TLS connection with blocking I/O, used by one thread.
class ServerConnection {
public:
    ServerConnection(SSL* ssl, int fd, const std::atomic<bool>& stopping);
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The next request on the connection; none when the peer closed it, sent
    // something that is not HTTP/1.1, or the server stops.
    std::optional<ServerRequest> readRequest();
    bool write(const char* data, size_t length);
    bool write(const QByteArray& data) { return write(data.constData(), size_t(data.size())); }
    // Blocks until `released()` holds (true), or the peer hangs up, the
    // deadline passes or the server stops (false).
    bool waitUntil(const std::function<bool()>& released,
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Ends the connection with a TCP reset once the handler returns: no TLS
    // close, nothing more sent.
    void resetWhenDone();
    bool resetsWhenDone() const { return m_reset; }

private:
    SSL* m_ssl;
    int m_fd;
    const std::atomic<bool>& m_stopping;
    QByteArray m_buffer;
    bool m_reset = false;
};

// A TLS listener on one IPv4 or IPv6 address with a thread per connection. The
// handler serves a whole connection (its keep-alive loop included).
class TlsServer {
public:
    using Handler = std::function<void(ServerConnection&)>;

    // Binds at once; port 0 picks an ephemeral port. Throws std::runtime_error.
    TlsServer(const QString& address, quint16 port, const TlsIdentity& identity, Handler handler);
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;
    ~TlsServer();

    quint16 port() const { return m_port; }
    // The certificate presented to connections accepted from now on.
    void setIdentity(const TlsIdentity& identity);
    // Whether connections accepted from now on ask the client for a
    // certificate (any or none is accepted).
    void setRequestsClientCertificate(bool request);
    int connectionsAccepted() const { return m_accepted.load(); }
    int handshakesFailed() const { return m_handshakesFailed.load(); }
    // Closes every open connection (the peers see a dropped connection).
    void dropConnections();
    void stop();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    struct ContextDeleter {
        void operator()(SSL_CTX* context) const;
    };
    using Context = std::shared_ptr<SSL_CTX>;

    static Context makeContext(const TlsIdentity& identity, bool requestClientCertificate);
    void acceptLoop();
    void serve(Connection& connection, Context context);
    void reapFinished();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    quint16 m_port = 0;
    Handler m_handler;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_handshakesFailed{0};
    std::mutex m_mutex; // guards m_identity, m_requestClientCertificate, m_context and m_connections
    TlsIdentity m_identity;
    bool m_requestClientCertificate = false;
    Context m_context;
    std::list<Connection> m_connections;
    std::thread m_acceptThread;
};

} // namespace orvo::phonesim
