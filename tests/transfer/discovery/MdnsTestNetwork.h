#pragma once

#include "NetworkNamespacePair.h"
#include "NetworkNamespaces.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace orvo::test {

// A private mDNS world for one test: its own D-Bus system bus on a unix
// socket, an avahi-daemon in a network namespace made for the test (with its
// own /run/avahi-daemon), and avahi-publish processes that advertise phones
// through it. Clients in this process reach the daemon through
// DBUS_SYSTEM_BUS_ADDRESS, which is set once per process (libdbus reads it
// only once), so the bus always listens on the same socket path.
//
// On its own the daemon sees only the namespace's loopback interface. Linked
// to a phone, the daemon's namespace is a desktop's, joined by a veth link to
// a phone's namespace where a second daemon (without D-Bus) announces the
// phone's service over multicast DNS on that link, at the phone's own host
// name and address.
//
// Everything started is stopped by pid and the namespaces deleted on
// destruction.
class MdnsTestNetwork {
public:
    enum class Topology { loopback, linkedToPhone };

    explicit MdnsTestNetwork(Topology topology = Topology::loopback);
    ~MdnsTestNetwork();

    MdnsTestNetwork(const MdnsTestNetwork&) = delete;
    MdnsTestNetwork& operator=(const MdnsTestNetwork&) = delete;

    // Why this machine cannot host the daemon (not root, a program missing,
    // no network namespaces); empty when it can. Creates the namespaces.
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

    // Linked to a phone only. The phone's daemon announces one service of its
    // host, with the host's addresses of these families (the link has an
    // IPv4 address and an IPv6 link-local one at each end); returns once the
    // service is established.
    enum class Families { ipv4, ipv6, both };
    bool startPhoneDaemon(
        const QString& name, const QString& type, int port, const QStringList& txt, Families families = Families::ipv4);
    static QString phoneHostName();
    QString phoneAddress() const { return m_phoneAddress.isEmpty() ? m_pair.cameraAddress() : m_phoneAddress; }
    // Gives the phone's end of the link another IPv4 address of the link's
    // /24 in place of its current one, as a phone that roams does (its
    // daemon withdraws and announces its records again).
    bool movePhone(const QString& address);
    QString desktopLink() const { return m_pair.desktopLink(); }
    // The calling thread joins the desktop's or the phone's namespace while
    // the result lives.
    sim::NetworkNamespacePair::Entered enterDesktop() const { return m_pair.enterDesktop(); }
    QString desktopNamespace() const { return m_pair.desktopNamespace(); }
    sim::NetworkNamespacePair::Entered enterPhone() const { return m_pair.enterCamera(); }
    // What the bus, the daemon and the publishers wrote, for failure messages.
    std::string log();

private:
    void collect(QProcess& process, const char* label);
    void stop(std::unique_ptr<QProcess>& process, const char* label);

    bool startAvahiDaemon(std::unique_ptr<QProcess>& daemon, const QString& inNamespace, const QByteArray& config,
        const QByteArray& label, const QByteArray& readyLine, const QString& servicesFolder = {});

    // Linked to a phone, with the namespaces made.
    bool isLinked() const { return m_topology == Topology::linkedToPhone && !m_namespace.isEmpty(); }

    Topology m_topology;
    QTemporaryDir m_dir;
    sim::NetworkNamespaces m_namespaces; // on its own
    sim::NetworkNamespacePair m_pair; // linked to a phone
    QString m_phoneAddress; // once moved
    QString m_namespace; // the daemon's
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_phoneDaemon;
    std::map<int, std::unique_ptr<QProcess>> m_publishers;
    int m_nextPublisher = 1;
    QByteArray m_log;
};

} // namespace orvo::test
