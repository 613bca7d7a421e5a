#pragma once

#include "PreviewServerPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvo::camerasim {

// The JPEG preview service of one simulated camera on its own address
// (127.0.0.N in tests): single frames for request bytes 1 and 2, streams for
// 4 and 5, any fault of its plan. It records the bytes each connection sent.
// Runs on threads of its own; the destructor ends them.
class PreviewServer {
public:
    // Answers any other request byte: the bytes to send before closing (the
    // identity probe of the same port, say). Called on a connection thread.
    using OtherRequestHandler = std::function<QByteArray(quint8 requestByte)>;

    // Binds at once; port 0 takes an ephemeral port. Throws std::runtime_error
    // when the address cannot be bound.
    explicit PreviewServer(
        QString address = QStringLiteral("127.0.0.1"), PreviewServerPlan plan = {}, quint16 port = 0);
    // Listens nowhere: it only serves connections handed to adopt().
    struct WithoutListener { };
    explicit PreviewServer(WithoutListener, PreviewServerPlan plan = {});
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;
    ~PreviewServer();

    const QString& address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Applies to connections accepted afterwards.
    void setPlan(const PreviewServerPlan& plan);
    PreviewServerPlan plan() const;
    void setOtherRequestHandler(OtherRequestHandler handler);

    // Serves a connection that another listener accepted and whose request
    // byte it already read (a camera answering probes and previews on one
    // port). Takes the descriptor; recorded like an accepted connection.
    void adopt(int fd, quint8 requestByte);

    // The bytes each accepted connection sent, in the order of acceptance.
    QList<QByteArray> requests() const;
    // The first byte of each connection that sent one.
    QList<quint8> requestModes() const;
    // Waits until `count` connections have sent their request byte; false
    // when `limit` passed first.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    qint64 framesSent() const { return m_framesSent.load(); }
    int openConnections() const { return m_openConnections.load(); }
    void clearRecord();

private:
    struct Connection;
    struct Pictures;

    void acceptLoop();
    void startConnection(int fd, std::optional<quint8> requestByte);
    void serve(Connection& connection, std::optional<quint8> requestByte);
    void reapFinished();
    bool sendAll(int fd, const QByteArray& bytes, Connection& connection);
    bool sendFrame(int fd, const QByteArray& payload, Connection& connection);
    bool sendFrameHeader(int fd, quint32 length, Connection& connection);
    // Waits up to `ms` (forever when negative) for the peer, recording what it
    // sends; false once the peer closed or the server stops.
    bool idle(int fd, int ms, Connection& connection);
    std::shared_ptr<const Pictures> picturesFor(const PreviewServerPlan& plan);
    void fillAcceptQueue();

    QString m_address;
    quint16 m_port = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_framesSent{0};
    std::atomic<int> m_openConnections{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    PreviewServerPlan m_plan;
    OtherRequestHandler m_otherRequest;
    std::shared_ptr<const Pictures> m_pictures;
    QList<QByteArray> m_record; // per accepted connection
    std::list<Connection> m_connections; // running or finished, reaped on accept
    std::list<int> m_fillerFds;

    std::thread m_acceptThread;
};

} // namespace orvo::camerasim
