#include "NetworkNamespacePair.h"

#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace orvo::sim {

namespace {

QString ipProgram()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return found;
}

} // namespace

NetworkNamespacePair::NetworkNamespacePair()
{
    static int instances = 0;
    const int instance = ++instances;
    const qint64 pid = ::getpid();
    m_desktop = QStringLiteral("orvo-desk-%1-%2").arg(pid).arg(instance);
    m_camera = QStringLiteral("orvo-cam-%1-%2").arg(pid).arg(instance);
    // Interface names are at most 15 bytes; the pid keeps them apart from
    // other test processes even though each namespace has its own names.
    m_tunName = QStringLiteral("ot%1x%2").arg(pid % 1000000).arg(instance % 100);
    const int x = int(pid % 250) + 1;
    const int y = (instance * 2) % 250;
    m_prefix = QStringLiteral("10.%1.%2").arg(x).arg(y);
    m_tunPrefix = QStringLiteral("10.%1.%2").arg(x).arg(y + 1);
}

NetworkNamespacePair::~NetworkNamespacePair()
{
    // Deleting a namespace removes its end of the veth pair and the tun device.
    if (m_desktopCreated)
        ip({"netns", "delete", m_desktop}, nullptr);
    if (m_cameraCreated)
        ip({"netns", "delete", m_camera}, nullptr);
}

bool NetworkNamespacePair::ip(const QStringList& arguments, QString* problem)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ipProgram(), arguments);
    const bool ran = process.waitForStarted(10000) && process.waitForFinished(30000);
    if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (problem)
        *problem
            = QStringLiteral("ip %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

QString NetworkNamespacePair::setUp()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to make network namespaces");
    if (ipProgram().isEmpty())
        return QStringLiteral("the ip program (iproute2) is not installed");
    QString problem;
    if (!ip({"netns", "add", m_desktop}, &problem))
        return problem;
    m_desktopCreated = true;
    if (!ip({"netns", "add", m_camera}, &problem))
        return problem;
    m_cameraCreated = true;
    const QString desktopLink = QStringLiteral("vd%1").arg(m_tunName.mid(2));
    const QString cameraLink = QStringLiteral("vc%1").arg(m_tunName.mid(2));
    const QList<QStringList> steps{
        {"-n", m_desktop, "link", "set", "lo", "up"},
        {"-n", m_camera, "link", "set", "lo", "up"},
        {"-n", m_desktop, "link", "add", desktopLink, "type", "veth", "peer", "name", cameraLink, "netns", m_camera},
        {"-n", m_desktop, "addr", "add", desktopAddress() + "/24", "dev", desktopLink},
        {"-n", m_camera, "addr", "add", cameraAddress() + "/24", "dev", cameraLink},
        {"-n", m_desktop, "link", "set", desktopLink, "up"},
        {"-n", m_camera, "link", "set", cameraLink, "up"},
        // Up, with a private /24 of its own, but point-to-point: never scanned.
        {"-n", m_desktop, "tuntap", "add", "dev", m_tunName, "mode", "tun"},
        {"-n", m_desktop, "addr", "add", tunAddress() + "/24", "dev", m_tunName},
        {"-n", m_desktop, "link", "set", m_tunName, "up"},
    };
    for (const QStringList& step : steps)
        if (!ip(step, &problem))
            return problem;
    return {};
}

NetworkNamespacePair::Entered::Entered(const QString& name)
{
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_original >= 0 && target >= 0)
        m_entered = ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

NetworkNamespacePair::Entered::~Entered()
{
    if (m_entered)
        ::setns(m_original, CLONE_NEWNET);
    if (m_original >= 0)
        ::close(m_original);
}

} // namespace orvo::sim
