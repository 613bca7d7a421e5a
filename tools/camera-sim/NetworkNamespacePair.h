#pragma once

#include "NetworkNamespaces.h"

#include <QString>

namespace orvo::sim {

// Two network namespaces made for one test run, joined by a veth pair: the
// desktop side holds PREFIX.1/24, the camera side PREFIX.23/24, where PREFIX
// is "10.X.Y" chosen from the process id. The desktop side also holds a
// point-to-point tun device with an address of its own, which a scan must
// pass over. Nothing outside the two namespaces can be reached from them.
//
// Needs root (ip netns). Names include the process id; everything is
// deleted on destruction.
class NetworkNamespacePair {
public:
    NetworkNamespacePair();
    NetworkNamespacePair(const NetworkNamespacePair&) = delete;
    NetworkNamespacePair& operator=(const NetworkNamespacePair&) = delete;

    // Creates and configures both namespaces; returns why that is not
    // possible here (not root, ip missing, no namespaces), or empty.
    QString setUp();

    QString prefix() const { return m_prefix; } // "10.X.Y"
    QString desktopAddress() const { return m_prefix + QStringLiteral(".1"); }
    QString cameraAddress() const { return m_prefix + QStringLiteral(".23"); }
    QString tunAddress() const { return m_tunPrefix + QStringLiteral(".1"); }
    QString tunName() const { return m_tunName; }

    // The namespaces' names (for "ip netns exec") and the two ends of the
    // veth link.
    QString desktopNamespace() const { return m_desktop; }
    QString cameraNamespace() const { return m_camera; }
    QString desktopLink() const { return QStringLiteral("vd%1").arg(m_tunName.mid(2)); }
    QString cameraLink() const { return QStringLiteral("vc%1").arg(m_tunName.mid(2)); }

    // Runs ip with these arguments (see NetworkNamespaces::ip).
    bool ip(const QStringList& arguments, QString* problem = nullptr) { return m_namespaces.ip(arguments, problem); }

    using Entered = NetworkNamespaces::Entered;
    Entered enterDesktop() const { return Entered(m_desktop); }
    Entered enterCamera() const { return Entered(m_camera); }

private:
    NetworkNamespaces m_namespaces;
    QString m_desktop;
    QString m_camera;
    QString m_prefix;
    QString m_tunPrefix;
    QString m_tunName;
};

} // namespace orvo::sim
