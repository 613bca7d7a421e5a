/*
 * Builds a small mDNS network from real processes: a D-Bus system bus, an Avahi daemon for the
 * desktop side and, in the linked topology, a second daemon that plays the phone. The daemons run
 * in network namespaces that unavailableReason() creates, so it must have returned an empty string
 * before a daemon is started. The bus has to be up before the desktop daemon, which registers on
 * it, and publishers reach that daemon over the same bus. Every process is stopped by one routine,
 * which moves its remaining output into a log shared by all of them.
 */
#include "transfer/discovery/MdnsTestNetwork.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace orvo::test {

namespace {

// Applies to each of the two waits in stop(), so one stubborn process can take up to 10 seconds.
constexpr int kStopWaitMs = 5000;
// Start-ups only guard against a hang, so that a slow start on a busy
// machine is never taken for a failure.
constexpr int kStartWaitMs = 60000;

// One socket path per process, put into DBUS_SYSTEM_BUS_ADDRESS before any
// client can read it.
const QString& busSocketPath()
{
    // Static, so the folder lasts until the process ends and the path stays the same for every
    // network made in it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvo-mdns-bus-XXXXXX"));
    // Runs once, at the first call. Processes started later inherit the variable, which is how
    // avahi-daemon and avahi-publish find this bus and not the system's.
    static const QString path = [] {
        const QString socket = folder.path() + QStringLiteral("/system_bus_socket");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).toUtf8().constData(), 1);
        return socket;
    }();
    return path;
}

QString program(const QString& name)
{
    // The search path comes first. The fixed folders help where it lacks the sbin ones, in which
    // daemons are often installed. The result is empty when nothing is found.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A short write counts as failure. The file is closed on return, so its contents are written
    // out before a process is started to read it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Anything may talk to anything on this bus: it exists only for the test.
QByteArray busConfig(const QString& socket)
{
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)"
        + socket.toUtf8() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";
}

// A daemon that sees one interface and publishes nothing but its host
// name's addresses and the services it is given.
QByteArray daemonConfig(const QString& hostName, const QString& interface, bool dbus, bool ipv4, bool ipv6)
{
    // Only the first label is the host name: "orvo-mdns-test.local" gives "orvo-mdns-test", and
    // Avahi adds its default domain "local" itself.
    return "[server]\n"
           "host-name="
        + hostName.section('.', 0, 0).toUtf8()
        + "\n"
          "use-ipv4="
        + (ipv4 ? "yes" : "no")
        + "\n"
          "use-ipv6="
        + (ipv6 ? "yes" : "no")
        + "\n"
          "allow-interfaces="
        + interface.toUtf8()
        + "\n"
          "enable-dbus="
        + (dbus ? "yes" : "no")
        + "\n"
          "[wide-area]\n"
          "enable-wide-area=no\n"
          "[publish]\n"
          "publish-hinfo=no\n"
          "publish-workstation=no\n";
}

// A static service file announcing one service of the daemon's own host.
QByteArray serviceFile(const QString& name, const QString& type, int port, const QStringList& txt)
{
    // Name, type and TXT entries are escaped, as they may hold characters that XML reserves: "A&B"
    // is written as "A&amp;B".
    QByteArray file = "<?xml version=\"1.0\" standalone='no'?>\n"
                      "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
                      "<service-group>\n  <name>"
        + name.toHtmlEscaped().toUtf8() + "</name>\n  <service>\n    <type>" + type.toHtmlEscaped().toUtf8()
        + "</type>\n    <port>" + QByteArray::number(port) + "</port>\n";
    for (const QString& entry : txt)
        file += "    <txt-record>" + entry.toHtmlEscaped().toUtf8() + "</txt-record>\n";
    return file + "  </service>\n</service-group>\n";
}

} // namespace

MdnsTestNetwork::MdnsTestNetwork(Topology topology)
    : m_topology(topology), m_dir(QDir::tempPath() + QStringLiteral("/orvo-mdns-XXXXXX"))
{
    // Called for its side effect of setting the bus address early; the path itself is not needed
    // yet.
    busSocketPath();
}

MdnsTestNetwork::~MdnsTestNetwork()
{
    // Clients go before what they depend on: publishers, then the daemons, then the bus.
    for (auto& [id, publisher] : m_publishers)
        stop(publisher, "avahi-publish");
    m_publishers.clear();
    stop(m_phoneDaemon, "phone avahi-daemon");
    stopDaemon();
    stopBus();
}

QString MdnsTestNetwork::hostName()
{
    return QStringLiteral("orvo-mdns-test.local");
}

QString MdnsTestNetwork::phoneHostName()
{
    return QStringLiteral("orvo-phone-test.local");
}

// Does more than ask: when nothing is missing it also creates the namespaces and remembers the
// desktop one, which startDaemon() needs. An empty result means ready.
QString MdnsTestNetwork::unavailableReason()
{
    if (const QString reason = sim::NetworkNamespaces::unavailableReason(); !reason.isEmpty())
        return reason + QStringLiteral(": avahi-daemon runs in a network namespace made for the test");
    for (const char* name : {"unshare", "mount", "dbus-daemon", "avahi-daemon", "avahi-publish"})
        if (program(name).isEmpty())
            return QStringLiteral("%1 is not installed").arg(name);
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // Made by an earlier call, so asking again does not build a second set.
    if (!m_namespace.isEmpty())
        return {};
    QString problem;
    if (m_topology == Topology::loopback) {
        m_namespace = m_namespaces.add(QStringLiteral("orvo-mdns"), &problem);
    } else {
        problem = m_pair.setUp();
        if (problem.isEmpty())
            m_namespace = m_pair.desktopNamespace();
    }
    if (m_namespace.isEmpty())
        return QStringLiteral("cannot make the network namespaces: ") + problem;
    return {};
}

bool MdnsTestNetwork::startBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    if (!writeFile(config, busConfig(busSocketPath())))
        return false;
    QFile::remove(busSocketPath()); // left by an earlier bus of this process
    m_bus = std::make_unique<QProcess>();
    // Without a fork the started process is the bus itself, so its state can be watched and stop()
    // reaches it.
    m_bus->start(program("dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
    if (!m_bus->waitForStarted(kStartWaitMs))
        return false;
    // The address is printed once the bus listens.
    QDeadlineTimer deadline(kStartWaitMs);
    while (!m_bus->canReadLine()) {
        // A bus that exits early, for example over a bad configuration, ends the wait at once and
        // not after the full minute.
        if (deadline.hasExpired() || m_bus->state() != QProcess::Running) {
            collect(*m_bus, "dbus-daemon");
            return false;
        }
        m_bus->waitForReadyRead(100);
    }
    // The printed address is dropped, since the socket path was chosen here and clients already
    // have it.
    m_bus->readAll();
    return true;
}

void MdnsTestNetwork::stopBus()
{
    stop(m_bus, "dbus-daemon");
}

bool MdnsTestNetwork::startDaemon()
{
    // Alone, the daemon keeps to IPv4 on loopback; linked, it hears the phone
    // over both.
    const bool linked = m_topology == Topology::linkedToPhone;
    const QString interface = linked ? m_pair.desktopLink() : QStringLiteral("lo");
    return startAvahiDaemon(m_daemon, m_namespace, daemonConfig(hostName(), interface, true, true, linked),
        "avahi-daemon", "Server startup complete");
}

// The phone's service comes from a file and its daemon stays off D-Bus, so it does not compete
// with the desktop daemon for Avahi's bus name. It needs the linked topology and returns false
// without it.
bool MdnsTestNetwork::startPhoneDaemon(
    const QString& name, const QString& type, int port, const QStringList& txt, Families families)
{
    if (!isLinked())
        return false;
    const QString services = m_dir.filePath(QStringLiteral("phone-services"));
    if (!QDir().mkpath(services)
        || !writeFile(services + QStringLiteral("/phone.service"), serviceFile(name, type, port, txt)))
        return false;
    // Each family is switched off only by asking for the other: Families::ipv4 gives IPv4 on and
    // IPv6 off, and a value that is neither turns both on.
    return startAvahiDaemon(m_phoneDaemon, m_pair.cameraNamespace(),
        daemonConfig(
            phoneHostName(), m_pair.cameraLink(), false, families != Families::ipv6, families != Families::ipv4),
        "phone avahi-daemon", "successfully established", services);
}

bool MdnsTestNetwork::movePhone(const QString& address)
{
    if (!isLinked())
        return false;
    const QString link = m_pair.cameraLink();
    const QString from = phoneAddress() + QStringLiteral("/24");
    const QString to = address + QStringLiteral("/24");
    // The old address goes first: deleting a subnet's primary address takes
    // the others of that subnet with it.
    QString problem;
    if (!m_pair.ip({"-n", m_pair.cameraNamespace(), "addr", "del", from, "dev", link}, &problem)
        || !m_pair.ip({"-n", m_pair.cameraNamespace(), "addr", "add", to, "dev", link}, &problem)) {
        m_log += problem.toUtf8() + '\n';
        return false;
    }
    // Recorded only after both commands succeeded, so that a later move deletes the address that
    // is really set.
    m_phoneAddress = address;
    return true;
}

bool MdnsTestNetwork::startAvahiDaemon(std::unique_ptr<QProcess>& daemon, const QString& inNamespace,
    const QByteArray& config, const QByteArray& label, const QByteArray& readyLine, const QString& servicesFolder)
{
    // The label keeps the two daemons' files apart: "phone avahi-daemon" becomes
    // phone-avahi-daemon.conf.
    const QString configFile = m_dir.filePath(
        QString::fromLatin1(label).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".conf"));
    if (!writeFile(configFile, config))
        return false;
    // A private /run/avahi-daemon (a tmpfs in a mount namespace of its own)
    // keeps the daemon's pid file and socket apart from any other daemon; a
    // folder of service files, when given, takes the place of the system's.
    // ip, unshare and sh all exec, so the process started is the daemon.
    const QString script
        = QStringLiteral("if [ -d /run/avahi-daemon ]; then mount -t tmpfs orvo-test /run/avahi-daemon; "
                         "else mount -t tmpfs orvo-test /run; fi || exit 1; "
                         "if [ -n \"$2\" ]; then mount --bind \"$2\" /etc/avahi/services || exit 1; fi; "
                         "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$1\"");
    daemon = std::make_unique<QProcess>();
    // Both output channels are read as one, so the ready line is found whichever of them it is
    // written to.
    daemon->setProcessChannelMode(QProcess::MergedChannels);
    // The words after the script become its $0, $1 and $2: a name, the configuration file and the
    // services folder. An empty folder leaves $2 empty, and the script then skips the bind mount.
    // Private propagation keeps the mounts from spreading to the rest of the system.
    daemon->start(program("ip"),
        {"netns", "exec", inNamespace, program("unshare"), "--mount", "--propagation", "private", "sh", "-c", script,
            "avahi-test", configFile, servicesFolder});
    if (!daemon->waitForStarted(kStartWaitMs))
        return false;
    QByteArray output;
    QDeadlineTimer deadline(kStartWaitMs);
    // Searches all output so far, as the ready line may arrive split over two reads.
    while (!output.contains(readyLine)) {
        if (deadline.hasExpired() || daemon->state() != QProcess::Running) {
            m_log += label + " did not start:\n" + output;
            return false;
        }
        daemon->waitForReadyRead(100);
        output += daemon->readAll();
    }
    m_log += output;
    return true;
}

void MdnsTestNetwork::stopDaemon()
{
    stop(m_daemon, "avahi-daemon");
}

// Returns once the process has started, not once the service is announced, so a test has to wait
// for the service itself. The publisher runs outside the daemon's namespace, which works because a
// Unix socket with a file path is not bound to a network namespace.
int MdnsTestNetwork::publish(const QString& name, const QString& type, int port, const QStringList& txt)
{
    auto publisher = std::make_unique<QProcess>();
    publisher->setProcessChannelMode(QProcess::MergedChannels);
    publisher->start(program("avahi-publish"), QStringList{"--no-fail", "-s", name, type, QString::number(port)} + txt);
    publisher->waitForStarted();
    const int id = m_nextPublisher++;
    m_publishers[id] = std::move(publisher);
    return id;
}

void MdnsTestNetwork::unpublish(int publisher)
{
    const auto found = m_publishers.find(publisher);
    // An unknown id, or one already withdrawn, is ignored.
    if (found == m_publishers.end())
        return;
    // Ending the process withdraws the service, because Avahi drops a client's entries when it
    // leaves the bus.
    stop(found->second, "avahi-publish");
    m_publishers.erase(found);
}

void MdnsTestNetwork::collect(QProcess& process, const char* label)
{
    // Reading empties the buffer, so the same output is never logged twice.
    const QByteArray output = process.readAll();
    if (!output.isEmpty())
        m_log += QByteArray(label) + ": " + output;
}

void MdnsTestNetwork::stop(std::unique_ptr<QProcess>& process, const char* label)
{
    if (!process)
        return;
    // A process that ended by itself skips the signals, but its output is still collected below.
    if (process->state() != QProcess::NotRunning) {
        process->terminate(); // SIGTERM to its own pid
        if (!process->waitForFinished(kStopWaitMs)) {
            process->kill();
            process->waitForFinished(kStopWaitMs);
        }
    }
    // Collected after the process has ended, to include what it wrote while shutting down. The
    // reset then leaves a null pointer, so stopping again does nothing.
    collect(*process, label);
    process.reset();
}

std::string MdnsTestNetwork::log()
{
    // Fetches what the running publishers and daemons have written since the last read. The bus is
    // not asked: its output is added when it stops or fails to start.
    for (auto& [id, publisher] : m_publishers)
        collect(*publisher, "avahi-publish");
    if (m_daemon)
        collect(*m_daemon, "avahi-daemon");
    if (m_phoneDaemon)
        collect(*m_phoneDaemon, "phone avahi-daemon");
    return m_log.toStdString();
}

} // namespace orvo::test
