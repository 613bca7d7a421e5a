/*
 * Converts IPv4 addresses between dotted text and host-order numbers and does the prefix
 * arithmetic on them; in this order the first number of the text is the top byte, which the shifts
 * rely on.
 */
#include "live/IPv4Address.h"

#include <QStringList>

#include <bit>

namespace orvo::ipv4 {

std::optional<quint32> parse(const QString& dotted)
{
    // Empty pieces are kept, so "1..2.3" fails on its empty piece and "1.2.3.4." on its count of
    // five.
    const QStringList pieces = dotted.split(QLatin1Char('.'));
    if (pieces.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.size() > 3)
            return std::nullopt;
        // toUInt alone would also take a sign or surrounding spaces.
        for (const QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const uint value = piece.toUInt();
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

quint32 mask(int prefixLength)
{
    // Handled apart because shifting a 32-bit value by 32 is undefined.
    if (prefixLength <= 0)
        return 0;
    if (prefixLength >= 32)
        return 0xFFFFFFFFu;
    // For 24: 1 << 8 is 256, minus 1 is 0xFF, inverted 0xFFFFFF00.
    return ~((quint32(1) << (32 - prefixLength)) - 1);
}

int prefixLength(quint32 mask)
{
    return std::countl_one(mask);
}

bool isLoopback(quint32 address)
{
    return (address >> 24) == 127;
}

bool sameNetwork(quint32 a, quint32 b, int prefixLength)
{
    const quint32 m = mask(prefixLength);
    return (a & m) == (b & m);
}

} // namespace orvo::ipv4
