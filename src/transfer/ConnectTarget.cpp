#include "transfer/ConnectTarget.h"

#include <QHostAddress>

namespace orvo {

namespace {

bool isUsable(const QHostAddress& address)
{
    return !address.isNull() && address != QHostAddress::AnyIPv4 && address != QHostAddress::AnyIPv6
        && !address.isMulticast() && !address.isBroadcast();
}

// IPv4 written plainly, IPv6 in brackets and without any zone: the scope
// travels apart from the address.
QByteArray connectAddressText(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toString().toLatin1();
    QHostAddress bare(address);
    bare.setScopeId(QString());
    return '[' + bare.toString().toLatin1() + ']';
}

} // namespace

std::optional<ConnectTarget> preferredConnectTarget(const QList<DnsSdAddress>& addresses)
{
    for (const DnsSdAddress& candidate : addresses) {
        const QHostAddress address(candidate.address);
        if (address.protocol() == QAbstractSocket::IPv4Protocol && isUsable(address))
            return ConnectTarget{connectAddressText(address), 0};
    }
    for (const DnsSdAddress& candidate : addresses) {
        const QHostAddress address(candidate.address);
        if (address.protocol() != QAbstractSocket::IPv6Protocol || !isUsable(address))
            continue;
        if (!address.isLinkLocal())
            return ConnectTarget{connectAddressText(address), 0};
        // A link-local address means nothing without its interface.
        if (candidate.interfaceIndex > 0)
            return ConnectTarget{connectAddressText(address), candidate.interfaceIndex};
    }
    return std::nullopt;
}

std::optional<QByteArray> connectToEntry(const QString& host, int port, const ConnectTarget& target)
{
    if (host.isEmpty() || port < 1 || port > 65535 || target.address.isEmpty())
        return std::nullopt;
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    if (!QHostAddress(bare).isNull())
        return std::nullopt;
    // Host names hold no ":"; anything that does could not be matched anyway.
    if (host.contains(QLatin1Char(':')))
        return std::nullopt;
    const QByteArray portText = QByteArray::number(port);
    return host.toUtf8() + ':' + portText + ':' + target.address + ':' + portText;
}

} // namespace orvo
