/*
 * Copies the system's interface listing into plain records, one per entry and unfiltered, with
 * addresses turned from network to host byte order.
 */
#include "live/InterfaceAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace orvo {

QList<InterfaceAddress> systemInterfaceAddresses()
{
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0)
        return {};
    // Frees the listing on every way out; the names and addresses are copied before that.
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
    QList<InterfaceAddress> result;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        InterfaceAddress address;
        address.interfaceName = QString::fromLocal8Bit(entry->ifa_name);
        address.flags = entry->ifa_flags;
        // ifa_addr may be null, and the cast to sockaddr_in holds only for AF_INET; other entries
        // are still listed, with isIPv4 false.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            address.isIPv4 = true;
            address.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            if (entry->ifa_netmask)
                address.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        }
        result.append(address);
    }
    return result;
}

} // namespace orvo
