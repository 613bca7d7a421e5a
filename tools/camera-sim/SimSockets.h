#pragma once

#include "live/UniqueFd.h"

#include <QString>

#include <netinet/in.h>

#include <optional>

// Small POSIX socket helpers of the camera simulator.
namespace orvo::camerasim::sockets {

std::optional<sockaddr_in> ipv4Address(const QString& dotted, quint16 port);
QString dotted(const sockaddr_in& address);

// A UDP socket bound to address:port with address reuse, so that it can
// share the port with a desktop listener bound to the wildcard address.
// Throws std::runtime_error when it cannot be bound.
UniqueFd boundUDP(const QString& address, quint16 port);
// A listening TCP socket on address:port (0: ephemeral).
UniqueFd listeningTCP(const QString& address, quint16 port, int backlog);
quint16 localPort(int fd);
void setNonBlocking(int fd);

} // namespace orvo::camerasim::sockets
