#pragma once

#include "transfer/DnsSdBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// Where a connection to a discovered phone actually goes: one of the
// addresses that DNS-SD resolved for the phone's host name. URLs keep the
// host name (it is what the device shows and what requests and origins
// compare); only the socket is pointed here, so that a ".local" name never
// has to resolve through the system's resolver.
struct ConnectTarget {
    // A numeric address as libcurl's connect-to takes it: "10.0.0.7", or an
    // IPv6 address in brackets, "[fe80::1]".
    QByteArray address;
    // The interface an IPv6 link-local address is reached through; 0 for
    // every other address.
    int scopeId = 0;

    friend bool operator==(const ConnectTarget&, const ConnectTarget&) = default;
};

// The address to connect to among those resolved: the first IPv4 address,
// else the first usable IPv6 address (a link-local one only with the
// interface it was seen on, which becomes its scope). Unspecified, multicast
// and broadcast addresses are never chosen. Nothing when none is usable.
std::optional<ConnectTarget> preferredConnectTarget(const QList<DnsSdAddress>& addresses);

// The libcurl connect-to entry that sends connections for host:port to the
// target's address on the same port: "host:port:address:port". Nothing when
// the host is empty or itself an address literal (it needs no lookup), or
// the port is outside 1-65535.
std::optional<QByteArray> connectToEntry(const QString& host, int port, const ConnectTarget& target);

} // namespace orvo
