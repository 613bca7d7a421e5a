/*
 * Tests the pairing rules on both sides of the request: what is refused before it is sent, how the
 * collector's name is prepared, which date texts are read, and what a reply must satisfy before
 * its expiry is returned. advertisedDevice and goodResponse form a matching pair that passes, and
 * the reply table edits new copies of the two for each row. protocolErrorText turns a thrown error
 * into its text, so rows also tell which check came first. The current time is passed in as kNow,
 * so expiry results don't depend on when the tests run.
 */
#include "transfer/PairingRules.h"
#include "transfer/TransferProtocolError.h"

#include "ErrorText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using orvo::test::protocolErrorText;

namespace {

const QString kPin = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
// Noon UTC. Expiry times in the rows are read as distances from here: 12:15:00 is 900 s ahead and
// 12:15:30 is 930 s.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

// A device that qualifies for pairing. Its device id and session id equal those of goodResponse,
// and have to stay so for the unedited pair to pass.
DiscoveredDevice advertisedDevice()
{
    DiscoveredDevice device;
    device.serviceName = QStringLiteral("Phone");
    device.catalogURL = QUrl(QStringLiteral("https://127.0.0.2:8443/orvo/v1/catalog"));
    device.serviceType = QStringLiteral("_orvo-transfer._tcp.");
    device.deviceId = QStringLiteral("device-1");
    device.sessionId = QStringLiteral("session-1");
    // Upper case on purpose: the reply and the pin use lower case, so the passing rows also prove
    // that case is ignored when digests are compared.
    device.certificateSHA256 = kPin.toUpper();
    return device;
}

// A reply that passes against advertisedDevice at kNow.
PairingResponse goodResponse()
{
    PairingResponse r;
    r.schemaVersion = 1;
    r.deviceId = QStringLiteral("device-1");
    r.sessionId = QStringLiteral("session-1");
    // 32 bytes is the shortest token accepted; the row that chops one character off gets 31 and is
    // refused.
    r.bearerToken = QString(32, QLatin1Char('t'));
    r.expiresAt = QStringLiteral("2026-03-01T12:15:00.000Z");
    // Both required scopes are here, in reverse order and with an unknown one between them, so
    // neither order nor extra scopes matter.
    r.scopes = {QStringLiteral("files.read"), QStringLiteral("extra"), QStringLiteral("catalog.read")};
    r.certificateSHA256 = kPin;
    r.foregroundOnly = true;
    return r;
}

} // namespace

// Several rows break more than one rule to pin the order: first the advertisement, then the user's
// confirmation, then the code.
TEST(PairingRules, ChecksBeforeSendingInOrder)
{
    const QString notAdvertising = QStringLiteral("This camera is not advertising authenticated transfer.");
    const QString confirm = QStringLiteral("Confirm that the fingerprint shown on both devices matches.");
    const QString code = QStringLiteral("Enter the six-digit code shown on the camera.");
    DiscoveredDevice legacy = advertisedDevice();
    // Nothing but the service type differs from a good device, and that alone makes it not
    // qualify.
    legacy.serviceType = QStringLiteral("_orvo._tcp.");
    DiscoveredDevice separated = advertisedDevice();
    // The same digest with colons after its first two pairs; mid(4) skips the four digits already
    // written. The advertised digest must be bare hex, while the digest in a reply may have
    // colons.
    separated.certificateSHA256 = QStringLiteral("9f:86:") + kPin.mid(4);
    struct Case {
        const char* name;
        DiscoveredDevice device;
        QString code;
        bool confirmed;
        QString expected;
    };
    // Blanks around the code are dropped but one inside it is not, so "123 456" is refused
    // although it holds six digits.
    const Case cases[] = {
        {"good", advertisedDevice(), QStringLiteral("123456"), true, QStringLiteral("<ok>")},
        {"trimmed", advertisedDevice(), QStringLiteral(" 123456\n"), true, QStringLiteral("<ok>")},
        {"space inside", advertisedDevice(), QStringLiteral("123 456"), true, code},
        {"five digits", advertisedDevice(), QStringLiteral("12345"), true, code},
        {"not confirmed wins over a bad code", advertisedDevice(), QStringLiteral("12"), false, confirm},
        {"advertisement first", legacy, QStringLiteral("12"), false, notAdvertising},
        {"digest with separators does not qualify", separated, QStringLiteral("123456"), true, notAdvertising},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks at the error text alone; the code that is returned is checked after the loop.
        EXPECT_EQ(protocolErrorText([&] { pairing::checkedPairingCode(c.device, c.code, c.confirmed); }), c.expected);
    }
    // The result is the trimmed code, not the text as typed. Tab, carriage return and line feed
    // count as blanks too.
    EXPECT_EQ(pairing::checkedPairingCode(advertisedDevice(), QStringLiteral("\t654321 \r\n"), true),
        QStringLiteral("654321"));
}

TEST(PairingRules, CollectorName)
{
    // A name of nothing but blanks is replaced by a fixed default, so an empty name is not sent.
    EXPECT_EQ(pairing::collectorNameToSend(QStringLiteral("   \n")), QStringLiteral("Orvo Mac"));
    EXPECT_EQ(pairing::collectorNameToSend(QStringLiteral("  Studio B ")), QStringLiteral("Studio B"));
    // 64 characters are kept from the start of the name, and the rest is dropped without an error.
    EXPECT_EQ(pairing::collectorNameToSend(QString(70, QLatin1Char('x'))), QString(64, QLatin1Char('x')));
    // Characters, not code units: 70 flags (two code points each) keep 64.
    const QString flag = QString::fromUcs4(U"\U0001F1E9\U0001F1EA");
    // A flag takes four UTF-16 units, so the 64 that are kept are 256 units long. A cut at 64
    // units would leave 16 flags.
    EXPECT_EQ(pairing::collectorNameToSend(flag.repeated(70)), flag.repeated(64));
    // An e with a combining accent is two code points but one character to the reader. Of 65 such
    // characters 64 stay whole, so the cut can't separate an accent from its letter.
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(pairing::collectorNameToSend(accented.repeated(65)), accented.repeated(64));
}

// Accepted texts need a full date, a T, seconds and a zone that is Z or an offset with a colon; a
// fraction is optional but can't be empty.
TEST(PairingRules, InternetDateTimeForms)
{
    struct Case {
        const char* text;
        // Holds no value where the text must be refused.
        std::optional<QDateTime> parsed;
    };
    // Offsets are converted to UTC: 14:15 at +02:00 is 12:15, and 11:45:00.5 at -00:30 is
    // 12:15:00.5. Rounding up may carry on into larger units, as when 12:15:59.9999 becomes
    // 12:16:00, while .123000 has nothing beyond the millisecond and stays at 123.
    const Case cases[] = {
        {"2026-03-01T12:15:00Z", QDateTime(QDate(2026, 3, 1), QTime(12, 15), Qt::UTC)},
        {"2026-03-01T12:15:00.250Z", QDateTime(QDate(2026, 3, 1), QTime(12, 15, 0, 250), Qt::UTC)},
        {"2026-03-01T12:15:00.2Z", QDateTime(QDate(2026, 3, 1), QTime(12, 15, 0, 200), Qt::UTC)},
        // Rounded up to the millisecond, so that limits hold exactly.
        {"2026-03-01T12:15:00.123456789Z", QDateTime(QDate(2026, 3, 1), QTime(12, 15, 0, 124), Qt::UTC)},
        {"2026-03-01T12:15:00.123000Z", QDateTime(QDate(2026, 3, 1), QTime(12, 15, 0, 123), Qt::UTC)},
        {"2026-03-01T12:15:59.9999Z", QDateTime(QDate(2026, 3, 1), QTime(12, 16), Qt::UTC)},
        {"2026-03-01T14:15:00+02:00", QDateTime(QDate(2026, 3, 1), QTime(12, 15), Qt::UTC)},
        {"2026-03-01T11:45:00.5-00:30", QDateTime(QDate(2026, 3, 1), QTime(12, 15, 0, 500), Qt::UTC)},
        {"2026-03-01", std::nullopt},
        {"2026-03-01T12:15:00", std::nullopt},
        {"2026-03-01T12:15Z", std::nullopt},
        {"2026-03-01 12:15:00Z", std::nullopt},
        {"2026-02-30T12:15:00Z", std::nullopt},
        {"2026-03-01T24:00:00Z", std::nullopt},
        {"2026-03-01T12:15:00.Z", std::nullopt},
        {"2026-03-01T12:15:00+0200", std::nullopt},
        {" 2026-03-01T12:15:00Z", std::nullopt},
        {"1772367300", std::nullopt},
        // Digits of other scripts are no digits of a date.
        {"2026-03-01T12:15:\u0660\u0665Z", std::nullopt},
        {"\uff12\uff10\uff12\uff16-03-01T12:15:00Z", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows with foreign digits are UTF-8 bytes, so the text has to be decoded as such.
        // QDateTime compares points in time, so this doesn't pin the zone in which the result is
        // expressed.
        EXPECT_EQ(pairing::parseInternetDateTime(QString::fromUtf8(c.text)), c.parsed);
    }
}

// Covers the reply rule by rule, with the text that the user would get for each group of faults.
TEST(PairingRules, ReplyChecksAndTheirMessages)
{
    // One text stands for many faults: wrong schema, empty ids, a short token, control characters,
    // missing scopes and a reply that is not limited to the foreground.
    const QString scope = QStringLiteral("Pairing response is incomplete or grants the wrong scope.");
    const QString identity = QStringLiteral("Camera identity changed during pairing.");
    const QString session = QStringLiteral("Transfer session changed during pairing.");
    const QString certificate = QStringLiteral("Certificate fingerprint changed during pairing.");
    // An expiry must lie after kNow and at most 930 s ahead. Rounding up to the millisecond
    // decides the closest rows: 930.0004 s becomes 930.001 s and is refused, while 0.0004 s
    // becomes 0.001 s and still lies ahead. Cutting the digits off would turn both results round.
    const QString expiry = QStringLiteral("Transfer session expiry is invalid.");
    using Edit = std::function<void(PairingResponse&, DiscoveredDevice&)>;
    struct Case {
        const char* name;
        // Gets the device as well as the reply, because some rules compare the two and a row may
        // need to change both sides.
        Edit edit;
        QString expected;
    };
    // The row with 11 three-byte characters passes with 33 bytes, which shows that the minimum
    // length of a token is counted in UTF-8 bytes.
    const Case cases[] = {
        {"good", [](PairingResponse&, DiscoveredDevice&) {}, QStringLiteral("<ok>")},
        {"schema 2", [](PairingResponse& r, DiscoveredDevice&) { r.schemaVersion = 2; }, scope},
        {"empty device id", [](PairingResponse& r, DiscoveredDevice&) { r.deviceId.clear(); }, scope},
        {"empty session id", [](PairingResponse& r, DiscoveredDevice&) { r.sessionId.clear(); }, scope},
        {"31-byte token", [](PairingResponse& r, DiscoveredDevice&) { r.bearerToken.chop(1); }, scope},
        {"11 three-byte characters make a 33-byte token",
            [](PairingResponse& r, DiscoveredDevice&) { r.bearerToken = QStringLiteral("\u20ac").repeated(11); },
            QStringLiteral("<ok>")},
        {"not foreground only", [](PairingResponse& r, DiscoveredDevice&) { r.foregroundOnly = false; }, scope},
        {"catalog scope only",
            [](PairingResponse& r, DiscoveredDevice&) { r.scopes = {QStringLiteral("catalog.read")}; }, scope},
        {"scope in capitals",
            [](PairingResponse& r, DiscoveredDevice&) {
                // The second scope is spelled correctly, so the capitals in the first are the
                // reason for the refusal: scope names are matched exactly.
                r.scopes = {QStringLiteral("CATALOG.READ"), QStringLiteral("files.read")};
            },
            scope},
        {"scope checks come before identity",
            [](PairingResponse& r, DiscoveredDevice&) {
                r.foregroundOnly = false;
                // Would be an identity error by itself; the scope message shows that the general
                // checks run first.
                r.deviceId = QStringLiteral("x");
            },
            scope},
        {"other device id", [](PairingResponse& r, DiscoveredDevice&) { r.deviceId = QStringLiteral("device-2"); },
            identity},
        {"no advertised device id accepts any",
            [](PairingResponse& r, DiscoveredDevice& d) {
                // If the advertisement gave no device id, there is nothing to compare the reply
                // with, and its id is taken as it is.
                d.deviceId.reset();
                r.deviceId = QStringLiteral("device-9");
            },
            QStringLiteral("<ok>")},
        {"empty advertised device id accepts any",
            [](PairingResponse& r, DiscoveredDevice& d) {
                // Present but empty, which is treated in the same way as absent.
                d.deviceId = QString();
                r.deviceId = QStringLiteral("device-9");
            },
            QStringLiteral("<ok>")},
        {"session id with a line break",
            [](PairingResponse& r, DiscoveredDevice& d) {
                r.sessionId = QStringLiteral("s\r\nX-Evil: 1");
                // The device gets the same id, so the two still agree and the line break is the
                // sole reason for the refusal.
                d.sessionId = r.sessionId;
            },
            scope},
        {"session id with a NUL",
            [](PairingResponse& r, DiscoveredDevice& d) {
                // The length is given because the text would otherwise end at the NUL and become a
                // plain "s".
                r.sessionId = QString::fromUtf8("s\0t", 3);
                d.sessionId = r.sessionId;
            },
            scope},
        {"token with a line feed",
            [](PairingResponse& r, DiscoveredDevice&) {
                // The first 32 characters alone would make a valid token, so the refusal comes
                // from the line feed and not from the length.
                r.bearerToken = QString(32, QLatin1Char('t')) + QStringLiteral("\nHost: x");
            },
            scope},
        {"token with a delete character",
            [](PairingResponse& r, DiscoveredDevice&) { r.bearerToken = QString(32, QLatin1Char('t')) + QChar(0x7f); },
            scope},
        {"other session id", [](PairingResponse& r, DiscoveredDevice&) { r.sessionId = QStringLiteral("session-2"); },
            session},
        {"digest in capitals with colons",
            [](PairingResponse& r, DiscoveredDevice&) {
                // Splits the pin into 32 upper-case pairs joined by colons; the reply may write
                // its digest this way.
                QStringList pairs;
                for (int i = 0; i < 64; i += 2)
                    pairs.append(kPin.mid(i, 2).toUpper());
                r.certificateSHA256 = pairs.join(QLatin1Char(':'));
            },
            QStringLiteral("<ok>")},
        {"other digest",
            [](PairingResponse& r, DiscoveredDevice&) { r.certificateSHA256 = QString(64, QLatin1Char('0')); },
            certificate},
        {"900 s without fraction",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:15:00Z"); },
            QStringLiteral("<ok>")},
        {"930 s", [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:15:30Z"); },
            QStringLiteral("<ok>")},
        {"930.001 s",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:15:30.001Z"); },
            expiry},
        {"930.0004 s",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:15:30.0004Z"); },
            expiry},
        {"0.0004 s ahead",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:00:00.0004Z"); },
            QStringLiteral("<ok>")},
        {"931 s", [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:15:31Z"); },
            expiry},
        {"exactly now",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:00:00Z"); },
            expiry},
        {"in the past",
            [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T11:00:00Z"); },
            expiry},
        {"date only", [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01"); },
            expiry},
        {"no zone", [](PairingResponse& r, DiscoveredDevice&) { r.expiresAt = QStringLiteral("2026-03-01T12:10:00"); },
            expiry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reply and device are both new for each row, as an edit may change either.
        PairingResponse response = goodResponse();
        DiscoveredDevice device = advertisedDevice();
        c.edit(response, device);
        EXPECT_EQ(
            protocolErrorText([&] { pairing::checkedPairingResponse(response, device, kPin, kNow); }), c.expected);
    }
    // What comes back on success is the parsed expiry, here kNow plus 900 s.
    EXPECT_EQ(pairing::checkedPairingResponse(goodResponse(), advertisedDevice(), kPin, kNow),
        QDateTime(QDate(2026, 3, 1), QTime(12, 15), Qt::UTC));
}
