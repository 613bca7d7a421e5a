/*
 * Turns interface addresses into the list of IPv4 hosts to probe, working on 32-bit numbers with
 * the first octet in the top byte. activeScanHosts calls hostsIn24 for each link and filters what
 * it returns.
 */
#include "live/ProbeHosts.h"

#include "live/IPv4Address.h"

#include <QSet>

#include <algorithm>

namespace orvo {

bool isPrivateIPv4(quint32 address)
{
    const quint32 first = address >> 24;
    const quint32 second = (address >> 16) & 0xFF;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

QStringList hostsIn24(const QString& address, int prefixLength)
{
    const std::optional<quint32> parsed = ipv4::parse(address);
    if (!parsed || !isPrivateIPv4(*parsed))
        return {};
    const quint32 network24 = *parsed & 0xFFFFFF00u;
    quint32 first = 1;
    quint32 last = 254;
    if (prefixLength > 24) {
        const quint32 mask = ipv4::mask(prefixLength);
        const quint32 network = *parsed & mask & 0xFF;
        const quint32 broadcast = network | (~mask & 0xFF);
        // A /31 has no network or broadcast address: both ends are hosts.
        const bool hasEnds = prefixLength <= 30;
        first = std::max<quint32>(first, hasEnds ? network + 1 : network);
        last = std::min<quint32>(last, hasEnds ? broadcast - 1 : broadcast);
    }
    QStringList hosts;
    // A /32 ending in .0 gives first 1 and last 0, so there is no host to list.
    if (first > last)
        return hosts;
    hosts.reserve(last - first + 1);
    for (quint32 host = first; host <= last; ++host)
        hosts.append(ipv4::dotted(network24 | host));
    return hosts;
}

QStringList activeScanHosts(const QList<IPv4Link>& links)
{
    // Collected from all links first, so that one link's address is also left out of another
    // link's hosts.
    QSet<QString> own;
    for (const IPv4Link& link : links)
        own.insert(link.address);
    QStringList hosts;
    for (const IPv4Link& link : links)
        for (const QString& host : hostsIn24(link.address, link.prefixLength))
            if (!own.contains(host))
                hosts.append(host);
    return hosts;
}

} // namespace orvo
