/*
 * Makes named network namespaces through the ip command and moves the calling thread into one with
 * setns. add() records the names it created, and the destructor deletes those. Entering keeps a
 * descriptor of the thread's own namespace for the way back, so an EnteredNamespace has to be
 * destroyed on the thread that made it.
 */
#include "NetworkNamespaces.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace orvo::test {

NetworkNamespaces::~NetworkNamespaces()
{
    for (const QString& name : m_names)
        ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
}

std::optional<QString> NetworkNamespaces::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("making network namespaces needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("the ip command (iproute2) is not installed");
    return std::nullopt;
}

QString NetworkNamespaces::add(const QString& prefix)
{
    const QString name = prefix + QLatin1Char('-') + QString::number(::getpid());
    // A failed add leaves the name unrecorded, so the destructor does not delete a namespace that
    // this object did not make.
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}))
        return QString();
    m_names.append(name);
    // Loopback is down in a new namespace, so loopback traffic cannot flow there until this.
    ip({QStringLiteral("-n"), name, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
        QStringLiteral("up")});
    return name;
}

bool NetworkNamespaces::ip(const QStringList& arguments)
{
    QByteArray output;
    const int status = runProgram(QStringList{QStringLiteral("ip")} + arguments, &output);
    if (status != 0)
        ADD_FAILURE() << "ip " << arguments.join(QLatin1Char(' ')).toStdString() << ": " << output.toStdString();
    return status == 0;
}

EnteredNamespace::EnteredNamespace(const QString& name)
{
    // Read through thread-self, because setns moves the calling thread and not the whole process.
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target
        = ::open(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(), O_RDONLY | O_CLOEXEC);
    m_entered = m_original >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    // The thread stays in the namespace after this descriptor is closed.
    if (target >= 0)
        ::close(target);
    if (!m_entered)
        ADD_FAILURE() << "could not enter the network namespace " << name.toStdString();
}

EnteredNamespace::~EnteredNamespace()
{
    if (m_entered && ::setns(m_original, CLONE_NEWNET) != 0)
        ADD_FAILURE() << "could not return to the original network namespace";
    if (m_original >= 0)
        ::close(m_original);
}

} // namespace orvo::test
