#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// IPv4 addresses as 32-bit numbers in host byte order.
namespace orvo::ipv4 {

// Four decimal numbers of 0 to 255 joined by single dots, nothing else.
std::optional<quint32> parse(const QString& dotted);

QString dotted(quint32 address);

// The network mask of a prefix length (0 to 32).
quint32 mask(int prefixLength);

// Number of leading one bits of a network mask.
int prefixLength(quint32 mask);

bool isLoopback(quint32 address);

bool sameNetwork(quint32 a, quint32 b, int prefixLength);

} // namespace orvo::ipv4
