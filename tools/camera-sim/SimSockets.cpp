/*
 * Creates the simulator's bound IPv4 sockets and converts addresses between dotted text and
 * sockaddr_in. Both creating functions parse the address, open the socket, allow address reuse and
 * then bind, and they throw at the first step that fails.
 */
#include "SimSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvo::camerasim::sockets {

namespace {

[[noreturn]] void fail(const char* what, const QString& address, quint16 port)
{
    // The message is complete before the stack unwinds, so closing the caller's socket cannot
    // change the errno it reports.
    throw std::runtime_error(
        std::string(what) + " " + address.toStdString() + ":" + std::to_string(port) + ": " + std::strerror(errno));
}

} // namespace

// Takes numeric addresses only: a host name such as "localhost" gives no value. Port and address
// are stored in network byte order.
std::optional<sockaddr_in> ipv4Address(const QString& dotted, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, dotted.toLatin1().constData(), &address.sin_addr) != 1)
        return std::nullopt;
    return address;
}

QString dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

UniqueFd boundUDP(const QString& address, quint16 port)
{
    const std::optional<sockaddr_in> local = ipv4Address(address, port);
    if (!local)
        fail("not an IPv4 address:", address, port);
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
    if (!fd)
        fail("cannot create a UDP socket for", address, port);
    // Has to be set before bind(), which is where address reuse is decided.
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0)
        fail("cannot bind UDP", address, port);
    return fd;
}

UniqueFd listeningTCP(const QString& address, quint16 port, int backlog)
{
    const std::optional<sockaddr_in> local = ipv4Address(address, port);
    if (!local)
        fail("not an IPv4 address:", address, port);
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (!fd)
        fail("cannot create a TCP socket for", address, port);
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0)
        fail("cannot bind TCP", address, port);
    if (::listen(fd.get(), backlog) != 0)
        fail("cannot listen on", address, port);
    return fd;
}

// Tells which port the system chose after a bind to port 0. If getsockname() fails, the zeroed
// structure makes this return 0.
quint16 localPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

// Reads the present flags first, so that the others stay set.
void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace orvo::camerasim::sockets
