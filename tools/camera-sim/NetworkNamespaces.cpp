/*
 * Creates and deletes network namespaces by running the ip program, and moves single threads into
 * them with setns. add() remembers each namespace it makes so that the destructor can delete it.
 * Entered opens the thread's present namespace before switching, which is what lets leave() or its
 * destructor go back.
 */
#include "NetworkNamespaces.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace orvo::sim {

namespace {

QString ipProgram()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // The search path of a process may lack the sbin directories, where ip is often installed.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

} // namespace

NetworkNamespaces::~NetworkNamespaces()
{
    // Deleting a namespace also removes the devices inside it.
    for (const QString& name : m_names)
        ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
}

QString NetworkNamespaces::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("making network namespaces needs root");
    if (ipProgram().isEmpty())
        return QStringLiteral("the ip program (iproute2) is not installed");
    return {};
}

QString NetworkNamespaces::add(const QString& prefix, QString* problem)
{
    static std::atomic<int> made = 0;
    // The counter is shared by all instances, so two objects in one process never produce the same
    // name.
    const QString name = QStringLiteral("%1-%2-%3").arg(prefix).arg(::getpid()).arg(++made);
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}, problem))
        return {};
    // Recorded before loopback is brought up, so that the destructor deletes the namespace even if
    // that step fails.
    m_names.append(name);
    if (!ip({QStringLiteral("-n"), name, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                QStringLiteral("up")},
            problem))
        return {};
    return name;
}

bool NetworkNamespaces::ip(const QStringList& arguments, QString* problem)
{
    QProcess process;
    // Merging the channels puts what ip writes to standard error into *problem.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ipProgram(), arguments);
    const bool ran = process.waitForStarted(10000) && process.waitForFinished(30000);
    if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (problem)
        *problem = QStringLiteral("ip %1: %2")
                       .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

// setns moves only the calling thread, hence thread-self here. The object must be left and
// destroyed on the thread that made it.
NetworkNamespaces::Entered::Entered(const QString& name)
    : m_original(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
{
    const UniqueFd target(
        ::open(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(), O_RDONLY | O_CLOEXEC));
    m_entered = m_original && target && ::setns(target.get(), CLONE_NEWNET) == 0;
}

NetworkNamespaces::Entered::~Entered()
{
    leave();
}

bool NetworkNamespaces::Entered::leave()
{
    if (!m_entered)
        return true;
    // Cleared first, so that the destructor does not switch a second time after an explicit
    // leave().
    m_entered = false;
    return ::setns(m_original.get(), CLONE_NEWNET) == 0;
}

} // namespace orvo::sim
