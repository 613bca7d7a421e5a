#pragma once

#include "live/IPv4Link.h"
#include "live/InterfaceAddress.h"

#include <QList>
#include <QStringList>

namespace orvo {

// Name prefixes (case-sensitive) of interfaces that are never scanned and get
// no multicast membership: cellular, tunnel, VPN and point-to-point links.
const QStringList& excludedInterfacePrefixes();

// The usable IPv4 addresses among `entries`, in their order: the interface is
// up, neither loopback nor point-to-point, its name begins with none of
// excludedInterfacePrefixes(), and the entry has an IPv4 address. An
// interface with several addresses gives several links.
QList<IPv4Link> localIPv4Links(const QList<InterfaceAddress>& entries);

} // namespace orvo
