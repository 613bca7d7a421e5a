#include "live/ProbeHosts.h"

#include <QSet>

#include <optional>

namespace orvo {

namespace {

// A decimal number of 0 to 255 written with ASCII digits only.
std::optional<quint32> octet(QStringView piece)
{
    if (piece.isEmpty() || piece.size() > 3)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

std::optional<quint32> parseDotted(const QString& address)
{
    const QList<QStringView> pieces = QStringView(address).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QStringView piece : pieces) {
        const auto number = octet(piece);
        if (!number)
            return std::nullopt;
        value = (value << 8) | *number;
    }
    return value;
}

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace

bool isPrivateIPv4(quint32 address)
{
    const quint32 first = address >> 24;
    const quint32 second = (address >> 16) & 0xFF;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

QStringList hostsIn24(const QString& address, int prefixLength)
{
    const auto parsed = parseDotted(address);
    if (!parsed || !isPrivateIPv4(*parsed))
        return {};
    const quint32 network24 = *parsed & 0xFFFFFF00u;
    quint32 first = 1;
    quint32 last = 254;
    if (prefixLength > 24) {
        const int length = std::min(prefixLength, 32);
        const quint32 mask = length == 32 ? 0xFFFFFFFFu : ~((1u << (32 - length)) - 1);
        const quint32 network = (*parsed & mask) & 0xFF;
        const quint32 broadcast = network | (~mask & 0xFF);
        // A /31 has no network or broadcast address: both ends are hosts.
        const bool hasEnds = length <= 30;
        first = std::max<quint32>(first, hasEnds ? network + 1 : network);
        last = std::min<quint32>(last, hasEnds ? broadcast - 1 : broadcast);
    }
    QStringList hosts;
    if (first > last)
        return hosts;
    hosts.reserve(last - first + 1);
    for (quint32 host = first; host <= last; ++host)
        hosts.append(dotted(network24 | host));
    return hosts;
}

QStringList activeScanHosts(const QList<IPv4Link>& links)
{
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
