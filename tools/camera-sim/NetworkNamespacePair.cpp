/*
 * Derives names and addresses from the process id and a per-process counter, then has setUp()
 * build the two namespaces and their links with a list of ip commands. The constructor touches
 * nothing on the system, so names and addresses can be read before setUp(), but the namespace
 * names are empty until it has run.
 */
#include "NetworkNamespacePair.h"

#include <unistd.h>

namespace orvo::sim {

NetworkNamespacePair::NetworkNamespacePair()
{
    static int instances = 0;
    const int instance = ++instances;
    const qint64 pid = ::getpid();
    // Interface names are at most 15 bytes; the pid keeps them apart from
    // other test processes even though each namespace has its own names.
    m_tunName = QStringLiteral("ot%1x%2").arg(pid % 1000000).arg(instance % 100);
    // With pid 1234 and the first instance, x is 235 and y is 2: the link uses 10.235.2 and the
    // tun device 10.235.3. Since y is always even and at most 248, y + 1 never meets another
    // instance's link prefix and stays a valid octet.
    const int x = int(pid % 250) + 1;
    const int y = (instance * 2) % 250;
    m_prefix = QStringLiteral("10.%1.%2").arg(x).arg(y);
    m_tunPrefix = QStringLiteral("10.%1.%2").arg(x).arg(y + 1);
}

QString NetworkNamespacePair::setUp()
{
    if (const QString reason = NetworkNamespaces::unavailableReason(); !reason.isEmpty())
        return reason;
    QString problem;
    m_desktop = m_namespaces.add(QStringLiteral("orvo-desk"), &problem);
    if (m_desktop.isEmpty())
        return problem;
    m_camera = m_namespaces.add(QStringLiteral("orvo-cam"), &problem);
    if (m_camera.isEmpty())
        return problem;
    const QString desktopLink = this->desktopLink();
    const QString cameraLink = this->cameraLink();
    // Order matters: a device must exist before it gets an address or is set up. The veth command
    // places the peer straight into the camera's namespace, so later steps configure each end from
    // its own side.
    const QList<QStringList> steps{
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
    // The first failing step ends the set-up with its reason; namespaces already made stay until
    // m_namespaces is destroyed.
    for (const QStringList& step : steps)
        if (!m_namespaces.ip(step, &problem))
            return problem;
    return {};
}

} // namespace orvo::sim
