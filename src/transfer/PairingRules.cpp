/*
 * Checks what is entered before pairing and what comes back from it, and shapes the name that is
 * sent. A refusal throws through fail(), so a returned code or expiry has passed the checks of its
 * function. Only the date parser reports bad input by an empty result, which the response check
 * turns into an error. No state is kept between calls, and the current time is passed in.
 */
#include "transfer/PairingRules.h"

#include "model/Text.h"
#include "transfer/HttpExchange.h"
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvo::pairing {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw TransferProtocolError::invalid(QString::fromUtf8(message));
}

} // namespace

QString checkedPairingCode(const DiscoveredDevice& device, const QString& pairingCode, bool fingerprintConfirmed)
{
    // The first check that fails decides the message, so a wrong code is not mentioned until the
    // fingerprint is confirmed.
    if (!device.supportsAuthenticatedTransfer())
        fail("This camera is not advertising authenticated transfer.");
    if (!fingerprintConfirmed)
        fail("Confirm that the fingerprint shown on both devices matches.");
    const QString code = text::trimmedWhitespaceAndNewlines(pairingCode);
    if (!TransferProtocol::isValidPairingCode(code))
        fail("Enter the six-digit code shown on the camera.");
    return code;
}

QString collectorNameToSend(const QString& collectorName)
{
    const QString trimmed = text::trimmedWhitespaceAndNewlines(collectorName);
    if (trimmed.isEmpty())
        return QStringLiteral("Orvo Mac");
    // Counts graphemes, not UTF-16 units, so the cut cannot split an emoji or a letter with
    // combining marks. With 70 plain letters the loop ends at boundary 64; with 3 it gets 1, 2, 3
    // and then -1, and the whole name is kept.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype cut = trimmed.size();
    for (int count = 0; count < 64; ++count) {
        cut = finder.toNextBoundary();
        if (cut == -1) {
            cut = trimmed.size();
            break;
        }
    }
    return trimmed.left(cut);
}

std::optional<QDateTime> parseInternetDateTime(const QString& text)
{
    // ASCII digits only: "\\d" would also match the digits of other scripts,
    // which toInt() then reads as 0.
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(?:\\.([0-9]+))?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&m](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Milliseconds rounded up: compared with a clock of millisecond
    // precision, the rounded time lies after a moment (or within a limit)
    // exactly when the written time does.
    const QString fraction = m.captured(7);
    // ".5" is padded to "500" and gives 500 ms. ".1230" gives 123, while ".1234" gives 124 because
    // a later digit is not zero. ".9999" gives 1000, which addMSecs() carries into the next
    // second.
    int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    for (const QChar digit : QStringView(fraction).mid(std::min<qsizetype>(3, fraction.size())))
        if (digit != QLatin1Char('0')) {
            ++milliseconds;
            break;
        }
    const QTime time(number(4), number(5), number(6));
    // The pattern checks only the number of digits; February 30 or hour 24 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 8 holds the "Z"; when it is empty, the numeric offset in groups 9 to 11 applies.
    if (m.captured(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 12:00:00+02:00 has an offset of 7200 seconds and
    // becomes 10:00:00.
    return QDateTime(date, time, Qt::UTC).addMSecs(milliseconds).addSecs(-offsetSeconds);
}

QDateTime checkedPairingResponse(
    const PairingResponse& response, const DiscoveredDevice& device, const QString& pin, const QDateTime& now)
{
    if (response.schemaVersion != 1 || response.deviceId.isEmpty() || response.sessionId.isEmpty()
        || text::utf8Length(response.bearerToken) < 32 || !response.foregroundOnly
        || !response.scopes.contains(QStringLiteral("catalog.read"))
        || !response.scopes.contains(QStringLiteral("files.read"))
        // Both travel in a header of every later request.
        || !isHeaderFieldValue(response.sessionId.toUtf8()) || !isHeaderFieldValue(response.bearerToken.toUtf8()))
        fail("Pairing response is incomplete or grants the wrong scope.");
    // An advertisement without a device id, or with an empty one, has nothing to compare with, so
    // the reply's id is accepted as it is.
    if (device.deviceId && !device.deviceId->isEmpty() && !text::textEquals(*device.deviceId, response.deviceId))
        fail("Camera identity changed during pairing.");
    if (device.sessionId && !text::textEquals(*device.sessionId, response.sessionId))
        fail("Transfer session changed during pairing.");
    // Only the reply's fingerprint is normalised here, so `pin` has to be in normalised form
    // already.
    if (TransferProtocol::normalizedSHA256(response.certificateSHA256) != pin)
        fail("Certificate fingerprint changed during pairing.");
    const auto expiry = parseInternetDateTime(response.expiresAt);
    const qint64 limitMs = qint64((TransferProtocol::maximumSessionLifetime + 30.0) * 1000.0);
    // An expiry equal to `now` is refused, while one exactly at the limit, 30 seconds past the
    // longest lifetime, still passes.
    if (!expiry || *expiry <= now || now.msecsTo(*expiry) > limitMs)
        fail("Transfer session expiry is invalid.");
    return *expiry;
}

} // namespace orvo::pairing
