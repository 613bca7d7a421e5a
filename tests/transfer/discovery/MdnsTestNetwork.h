#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace orvo::test {

// A private mDNS world for one test: its own D-Bus system bus on a unix
// socket, an avahi-daemon that sees only the loopback interface of a network
// namespace made for the test (with its own /run/avahi-daemon), and
// avahi-publish processes that advertise phones through it. Clients in this
// process reach the daemon through DBUS_SYSTEM_BUS_ADDRESS, which is set
// once per process (libdbus reads it only once), so the bus always listens
// on the same socket path.
//
// Everything started is stopped by pid and the namespace deleted on
// destruction.
class MdnsTestNetwork {
public:
    MdnsTestNetwork();
    ~MdnsTestNetwork();

    MdnsTestNetwork(const MdnsTestNetwork&) = delete;
    MdnsTestNetwork& operator=(const MdnsTestNetwork&) = delete;

    // Why this machine cannot host the daemon (not root, a program missing,
    // no network namespaces); empty when it can. Creates the namespace.
    QString unavailableReason();

    bool startBus();
    void stopBus();
    // Returns once the daemon reports that its start-up is complete.
    bool startDaemon();
    void stopDaemon();

    // Advertises a service ("_orvo._tcp" form of the type); the publisher
    // waits for the daemon if it is not there yet, and comes back with it.
    int publish(const QString& name, const QString& type, int port, const QStringList& txt);
    void unpublish(int publisher);

    // The daemon's host name, which resolved services carry.
    static QString hostName();
    // What the bus, the daemon and the publishers wrote, for failure messages.
    std::string log();

private:
    void collect(QProcess& process, const char* label);
    void stop(std::unique_ptr<QProcess>& process, const char* label);

    QTemporaryDir m_dir;
    QString m_namespace;
    bool m_namespaceCreated = false;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_daemon;
    std::map<int, std::unique_ptr<QProcess>> m_publishers;
    int m_nextPublisher = 1;
    QByteArray m_log;
};

} // namespace orvo::test
