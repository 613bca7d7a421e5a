#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace orvo {

// One entry of the system's interface address listing, as raw as it comes:
// the live link decides which entries it uses (localIPv4Links).
struct InterfaceAddress {
    QString interfaceName;
    unsigned int flags = 0; // IFF_UP, IFF_LOOPBACK, IFF_POINTOPOINT, ... as the system reports them
    bool isIPv4 = false; // the entry has an IPv4 address
    quint32 address = 0; // host byte order, when isIPv4
    quint32 netmask = 0; // host byte order, when isIPv4

    friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

// The interface addresses of the network namespace of the calling thread, in
// the system's order; empty when the listing fails.
QList<InterfaceAddress> systemInterfaceAddresses();

} // namespace orvo
