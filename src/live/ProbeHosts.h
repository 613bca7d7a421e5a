#pragma once

#include "live/IPv4Link.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvo {

// True for addresses inside 10/8, 172.16/12 and 192.168/16.
bool isPrivateIPv4(quint32 address);

// The hosts .1 to .254 of the private /24 network around `address`, in
// ascending order; empty for an address that is not dotted decimal or not
// private. When the interface's own network is smaller than a /24 (prefix
// longer than 24), only the hosts of that network are given: a camera outside
// it is not on-link, and its reply would be refused anyway.
QStringList hostsIn24(const QString& address, int prefixLength = 24);

// The hosts of one scan: the hosts of every link in order, without any of the
// links' own addresses. Duplicates stay: two own addresses in one /24 list
// that network twice.
QStringList activeScanHosts(const QList<IPv4Link>& links);

} // namespace orvo
