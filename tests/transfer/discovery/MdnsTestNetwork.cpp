/*
 * Runs a D-Bus daemon, an avahi-daemon and avahi-publish as child processes, so that mDNS code can
 * be tested against the real daemon. The calls build on each other: unavailableReason() must have
 * returned empty first, since it creates the namespace that startDaemon() enters, and the bus
 * should be up before the daemon that connects to it. Child processes inherit the bus address from
 * the environment. Their output gathers in one log, which also explains a failed start.
 */
#include "transfer/discovery/MdnsTestNetwork.h"

#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

#include <cstdlib>

namespace orvo::test {

namespace {

// Applies separately after SIGTERM and after SIGKILL, so stopping one stubborn process can take 10
// seconds. It also limits the wait for the bus to start listening.
constexpr int kStopWaitMs = 5000;
constexpr int kDaemonStartMs = 15000;

// One socket path per process, put into DBUS_SYSTEM_BUS_ADDRESS before any
// client can read it.
const QString& busSocketPath()
{
    // Static, so the folder outlives every single network and the socket path stays the same when
    // a later test starts its own bus.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvo-mdns-bus-XXXXXX"));
    // The initializer runs on the first call only, which is what sets the environment variable
    // exactly once.
    static const QString path = [] {
        const QString socket = folder.path() + QStringLiteral("/system_bus_socket");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).toUtf8().constData(), 1);
        return socket;
    }();
    return path;
}

// Also looks in the sbin folders, which an ordinary PATH may lack. Returns an empty string when
// the program is nowhere to be found.
QString program(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

// Truncates first, so a second start does not leave the tail of a longer old configuration behind.
// A short write counts as failure.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Anything may talk to anything on this bus: it exists only for the test.
QByteArray busConfig(const QString& socket)
{
    // The allow rules are needed because dbus-daemon refuses names and messages that no policy
    // rule permits.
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

QByteArray daemonConfig()
{
    // Avahi adds the domain itself, so only the first label is passed: orvo-mdns-test.local
    // becomes orvo-mdns-test.
    return "[server]\n"
           "host-name="
        + MdnsTestNetwork::hostName().section('.', 0, 0).toUtf8()
        + "\n"
          "use-ipv4=yes\n"
          "use-ipv6=no\n"
          "allow-interfaces=lo\n"
          "enable-dbus=yes\n"
          "[wide-area]\n"
          "enable-wide-area=no\n"
          "[publish]\n"
          "publish-hinfo=no\n"
          "publish-workstation=no\n";
}

} // namespace

MdnsTestNetwork::MdnsTestNetwork() : m_dir(QDir::tempPath() + QStringLiteral("/orvo-mdns-XXXXXX"))
{
    static int instances = 0;
    // Namespace names are shared by the whole machine, hence the process id and a counter: the
    // second network of process 4711 is orvo-mdns-4711-2.
    m_namespace = QStringLiteral("orvo-mdns-%1-%2").arg(::getpid()).arg(++instances);
    // Called for its side effect: the bus address is in the environment before a client created
    // after this object looks for it.
    busSocketPath();
}

// Takes things down in reverse order of dependence: publishers, daemon, bus, and last the
// namespace the daemon ran in.
MdnsTestNetwork::~MdnsTestNetwork()
{
    for (auto& [id, publisher] : m_publishers)
        stop(publisher, "avahi-publish");
    m_publishers.clear();
    stopDaemon();
    stopBus();
    if (m_namespaceCreated)
        runProgram({program("ip"), "netns", "delete", m_namespace});
}

QString MdnsTestNetwork::hostName()
{
    return QStringLiteral("orvo-mdns-test.local");
}

QString MdnsTestNetwork::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root: avahi-daemon runs in a network namespace made for the test");
    // All of these are looked up before the namespace is created, so a missing program leaves
    // nothing behind to delete.
    for (const char* name : {"ip", "unshare", "mount", "dbus-daemon", "avahi-daemon", "avahi-publish"})
        if (program(name).isEmpty())
            return QStringLiteral("%1 is not installed").arg(name);
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (!m_namespaceCreated) {
        QByteArray output;
        if (runProgram({program("ip"), "netns", "add", m_namespace}, &output) != 0)
            return QStringLiteral("cannot create a network namespace: ") + QString::fromLocal8Bit(output).trimmed();
        // Set before loopback is brought up, so the destructor deletes the namespace even if that
        // step fails.
        m_namespaceCreated = true;
        // Loopback starts out down in a new namespace, and it is the one interface the daemon is
        // allowed to use.
        if (runProgram({program("ip"), "netns", "exec", m_namespace, program("ip"), "link", "set", "lo", "up"}, &output)
            != 0)
            return QStringLiteral("cannot bring up loopback in the namespace: ")
                + QString::fromLocal8Bit(output).trimmed();
    }
    return {};
}

bool MdnsTestNetwork::startBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    if (!writeFile(config, busConfig(busSocketPath())))
        return false;
    QFile::remove(busSocketPath()); // left by an earlier bus of this process
    m_bus = std::make_unique<QProcess>();
    // Without --nofork the process started here would exit and leave the real bus running out of
    // reach of stop().
    m_bus->start(program("dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
    if (!m_bus->waitForStarted())
        return false;
    // The address is printed once the bus listens.
    QDeadlineTimer deadline(kStopWaitMs);
    while (!m_bus->canReadLine()) {
        // Checking the state as well makes a bus that exits early fail at once, not after the full
        // wait.
        if (deadline.hasExpired() || m_bus->state() != QProcess::Running) {
            collect(*m_bus, "dbus-daemon");
            return false;
        }
        m_bus->waitForReadyRead(100);
    }
    // Discards the address line, which would otherwise turn up in the log.
    m_bus->readAll();
    return true;
}

void MdnsTestNetwork::stopBus()
{
    stop(m_bus, "dbus-daemon");
}

bool MdnsTestNetwork::startDaemon()
{
    const QString config = m_dir.filePath(QStringLiteral("avahi-daemon.conf"));
    if (!writeFile(config, daemonConfig()))
        return false;
    // A private /run/avahi-daemon (a tmpfs in a mount namespace of its own)
    // keeps the daemon's pid file and socket apart from any other daemon.
    // ip, unshare and sh all exec, so the process started is the daemon.
    const QString script
        = QStringLiteral("if [ -d /run/avahi-daemon ]; then mount -t tmpfs orvo-test /run/avahi-daemon; "
                         "else mount -t tmpfs orvo-test /run; fi || exit 1; "
                         "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$1\"");
    m_daemon = std::make_unique<QProcess>();
    // readAll() reads standard output unless told otherwise; merging lets the start-up line be
    // seen on either channel.
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // After the script, sh takes avahi-test as $0 and the configuration path as $1. The bus socket
    // is a path in the file system, so the daemon can reach it from inside its network namespace.
    m_daemon->start(program("ip"),
        {"netns", "exec", m_namespace, program("unshare"), "--mount", "--propagation", "private", "sh", "-c", script,
            "avahi-test", config});
    if (!m_daemon->waitForStarted())
        return false;
    QByteArray output;
    QDeadlineTimer deadline(kDaemonStartMs);
    // Searches everything read so far, so the message is found even when it arrives split over two
    // reads.
    while (!output.contains("Server startup complete")) {
        if (deadline.hasExpired() || m_daemon->state() != QProcess::Running) {
            m_log += "avahi-daemon did not start:\n" + output;
            return false;
        }
        m_daemon->waitForReadyRead(100);
        output += m_daemon->readAll();
    }
    m_log += output;
    return true;
}

void MdnsTestNetwork::stopDaemon()
{
    stop(m_daemon, "avahi-daemon");
}

int MdnsTestNetwork::publish(const QString& name, const QString& type, int port, const QStringList& txt)
{
    auto publisher = std::make_unique<QProcess>();
    publisher->setProcessChannelMode(QProcess::MergedChannels);
    // Each entry of txt becomes an argument of its own after the port, and so a separate string in
    // the TXT record.
    publisher->start(program("avahi-publish"), QStringList{"--no-fail", "-s", name, type, QString::number(port)} + txt);
    publisher->waitForStarted();
    // Ids count up from 1 and are not reused, so an old id cannot hit a newer publisher.
    const int id = m_nextPublisher++;
    m_publishers[id] = std::move(publisher);
    return id;
}

void MdnsTestNetwork::unpublish(int publisher)
{
    const auto found = m_publishers.find(publisher);
    // An unknown or already removed id is ignored.
    if (found == m_publishers.end())
        return;
    stop(found->second, "avahi-publish");
    m_publishers.erase(found);
}

// Reading empties the process's buffer, so repeated calls add each piece of output to the log only
// once.
void MdnsTestNetwork::collect(QProcess& process, const char* label)
{
    const QByteArray output = process.readAll();
    if (!output.isEmpty())
        m_log += QByteArray(label) + ": " + output;
}

// Accepts a null pointer, so stopping something never started or already stopped does nothing. The
// pointer is null afterwards.
void MdnsTestNetwork::stop(std::unique_ptr<QProcess>& process, const char* label)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate(); // SIGTERM to its own pid
        if (!process->waitForFinished(kStopWaitMs)) {
            process->kill();
            process->waitForFinished(kStopWaitMs);
        }
    }
    // Must come before the reset, because unread output is lost with the QProcess.
    collect(*process, label);
    process.reset();
}

std::string MdnsTestNetwork::log()
{
    // Picks up what running processes have written since the last call, without stopping them.
    for (auto& [id, publisher] : m_publishers)
        collect(*publisher, "avahi-publish");
    if (m_daemon)
        collect(*m_daemon, "avahi-daemon");
    return m_log.toStdString();
}

} // namespace orvo::test
