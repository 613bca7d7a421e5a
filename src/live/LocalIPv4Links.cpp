#include "live/LocalIPv4Links.h"

#include "live/IPv4Address.h"

#include <net/if.h>

#include <algorithm>

namespace orvo {

const QStringList& excludedInterfacePrefixes()
{
    // The first six are the platform names of cellular and tunnel links
    // elsewhere; the rest are the Linux names of tunnels, VPNs and
    // point-to-point links, whose far side is not a local network.
    static const QStringList prefixes{
        QStringLiteral("pdp_ip"),
        QStringLiteral("utun"),
        QStringLiteral("ipsec"),
        QStringLiteral("ppp"),
        QStringLiteral("gif"),
        QStringLiteral("stf"),
        QStringLiteral("tun"),
        QStringLiteral("tap"),
        QStringLiteral("wg"),
        QStringLiteral("tailscale"),
        QStringLiteral("zt"),
        QStringLiteral("vti"),
        QStringLiteral("gre"),
        QStringLiteral("sit"),
        QStringLiteral("ipip"),
        QStringLiteral("wwan"),
        QStringLiteral("rmnet"),
    };
    return prefixes;
}

QList<IPv4Link> localIPv4Links(const QList<InterfaceAddress>& entries)
{
    QList<IPv4Link> links;
    for (const InterfaceAddress& entry : entries) {
        if (!(entry.flags & IFF_UP) || (entry.flags & IFF_LOOPBACK) || (entry.flags & IFF_POINTOPOINT))
            continue;
        if (!entry.isIPv4)
            continue;
        const bool excluded = std::any_of(excludedInterfacePrefixes().begin(), excludedInterfacePrefixes().end(),
            [&](const QString& prefix) { return entry.interfaceName.startsWith(prefix, Qt::CaseSensitive); });
        if (excluded)
            continue;
        links.append(IPv4Link{ipv4::dotted(entry.address), ipv4::prefixLength(entry.netmask), entry.interfaceName});
    }
    return links;
}

} // namespace orvo
