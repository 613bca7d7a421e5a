/*
 * Decides how far to turn a decoded preview frame by comparing its shape with the aspect the
 * camera declares. effectiveRotation reduces the advertised angle, then has isLandscape read the
 * declared aspect, whose two halves go through wholeDouble. Where the shapes cannot be compared,
 * the reduced angle stands.
 */
#include "model/CameraFrameOrientation.h"

#include "model/Text.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvo::CameraFrameOrientation {

qint64 normalized(qint64 degrees)
{
    // A C++ remainder keeps the sign of the dividend: -90 % 360 is -90, which becomes 270.
    const qint64 remainder = degrees % 360;
    return remainder < 0 ? remainder + 360 : remainder;
}

namespace {

// The whole text as a double: optional sign, digits, fraction, exponent, or
// the words for infinity and not-a-number. Independent of the C locale.
std::optional<double> wholeDouble(const QString& piece)
{
    QByteArray bytes = piece.toUtf8();
    // std::from_chars accepts no leading plus, so it is cut off here; "+-5" must not then pass as
    // -5.
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.startsWith('-'))
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec == std::errc::result_out_of_range && ptr == end) {
        // Too large reads as infinity, too small as zero, signed as written.
        const bool negative = bytes.startsWith('-');
        const qsizetype e = bytes.indexOf('e') >= 0 ? bytes.indexOf('e') : bytes.indexOf('E');
        const bool tiny = e >= 0 && e + 1 < bytes.size() && bytes.at(e + 1) == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<bool> isLandscape(const QString& aspect)
{
    QString unified = aspect;
    unified.replace(QChar(0x00D7), QLatin1Char(':'));
    unified.replace(QLatin1Char('x'), QLatin1Char(':'), Qt::CaseInsensitive);
    const QStringList pieces = unified.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto first = wholeDouble(text::trimmedBlanks(pieces.at(0)));
    if (!first)
        return std::nullopt;
    const auto second = wholeDouble(text::trimmedBlanks(pieces.at(1)));
    if (!second)
        return std::nullopt;
    // Written as negated comparisons so that NaN, which fails them, is refused too. Equal sides
    // have no orientation.
    if (!(*first > 0) || !(*second > 0) || *first == *second)
        return std::nullopt;
    return *first > *second;
}

qint64 effectiveRotation(
    double imageWidth, double imageHeight, const QString& declaredAspect, qint64 advertisedRotation)
{
    const qint64 r = normalized(advertisedRotation);
    // Only a quarter turn swaps width and height, so only there can the frame's shape tell whether
    // it was already turned.
    if (r != 90 && r != 270)
        return r;
    if (!(imageWidth > 0) || !(imageHeight > 0) || std::abs(imageWidth - imageHeight) <= 0.5)
        return r;
    const auto declared = isLandscape(declaredAspect);
    if (!declared)
        return r;
    const bool frameIsLandscape = imageHeight < imageWidth;
    // A 1920 by 1080 frame advertised with 90 gets 0 when declared "16:9" and keeps 90 when
    // declared "9:16".
    return frameIsLandscape == *declared ? 0 : r;
}

} // namespace orvo::CameraFrameOrientation
