/*
 * Checks the logic behind the connect sheet without showing a widget: editing the pairing code,
 * enabling the pair button, choosing which devices and cameras are listed, and wording the rows
 * and status lines. The helpers build devices and cameras that differ only in the properties a
 * case is about. Times are passed in explicitly, starting from pinnedNow(), so the offline limit
 * can be tested to a tenth of a second.
 */
#include "AppTestSupport.h"

#include "app/ConnectSheetModel.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

const QString kTransfer = QStringLiteral("_orvo-transfer._tcp.");
const QString kLegacy = QStringLiteral("_orvo._tcp.");
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// With `complete` false the certificate digest stays unset, which is the only difference from a
// complete device.
DiscoveredDevice device(const QString& name, const QString& type = kTransfer, bool complete = true)
{
    DiscoveredDevice d;
    d.serviceName = name;
    d.serviceType = type;
    d.catalogURL = QUrl(QStringLiteral("https://127.0.0.5:8443/orvo/v1/catalog"));
    d.sessionId = QStringLiteral("s-1");
    if (complete)
        d.certificateSHA256 = kDigest;
    return d;
}

// The id is the name in lower case, so cameras with different names stay distinct as long as they
// differ in more than case.
LiveCamera camera(const QString& name, const QString& role, const QDateTime& lastSeen, bool recording = false)
{
    LiveCamera c;
    c.id = name.toLower();
    c.name = name;
    c.role = role;
    c.host = QStringLiteral("127.0.0.9");
    c.lastSeen = lastSeen;
    c.recording = recording;
    return c;
}

// Reduces a list to its names, so an expectation checks both selection and order and a failure
// prints readably.
QStringList serviceNames(const QList<DiscoveredDevice>& devices)
{
    QStringList names;
    for (const DiscoveredDevice& d : devices)
        names.append(d.serviceName);
    return names;
}

QStringList cameraNames(const QList<LiveCamera>& cameras)
{
    QStringList names;
    for (const LiveCamera& c : cameras)
        names.append(c.name);
    return names;
}

} // namespace

// The expected cursor is the number of kept code units that stood before it, at most the length of
// the result. In "12x34" with the cursor at 3, "12" was kept before it, so it moves to 2. In "12
// 34 56 78" eight digits precede the cursor, but only six remain, so it ends at 6.
TEST(PairingCode, EditsKeepOnlyTheFirstSixNumericCharacters)
{
    // One character but two UTF-16 units, so "1", this digit and "2" put the cursor at 4, and the
    // pair must not be split.
    const QString boldZero = QString::fromUcs4(U"\U0001D7CE"); // a digit outside the BMP
    struct Case {
        const char* what;
        QString edited;
        int cursor;
        PairingCodeEdit expected;
    } cases[] = {
        {"empty", QString(), 0, {QString(), 0}},
        {"six digits", QStringLiteral("123456"), 6, {QStringLiteral("123456"), 6}},
        {"letter typed", QStringLiteral("12a"), 3, {QStringLiteral("12"), 2}},
        {"space typed", QStringLiteral("12 "), 3, {QStringLiteral("12"), 2}},
        {"seventh digit", QStringLiteral("1234567"), 7, {QStringLiteral("123456"), 6}},
        {"pasted groups", QStringLiteral("12 34 56 78"), 11, {QStringLiteral("123456"), 6}},
        {"letter typed in the middle", QStringLiteral("12x34"), 3, {QStringLiteral("1234"), 2}},
        {"digit typed in the middle of six", QStringLiteral("1293456"), 3, {QStringLiteral("129345"), 3}},
        {"cursor at the start", QStringLiteral("a123"), 0, {QStringLiteral("123"), 0}},
        {"other scripts' digits", QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), 6,
            {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666"), 6}},
        {"digit outside the BMP", QStringLiteral("1") + boldZero + QStringLiteral("2"), 4,
            {QStringLiteral("1") + boldZero + QStringLiteral("2"), 4}},
        {"ideographic numeral is no number character", QStringLiteral("1\u4E002"), 3, {QStringLiteral("12"), 2}},
        {"full-width digits", QStringLiteral("\uFF11\uFF12"), 2, {QStringLiteral("\uFF11\uFF12"), 2}},
        {"sign and dot", QStringLiteral("-1.5"), 4, {QStringLiteral("15"), 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterPairingCode(c.edited, c.cursor), c.expected) << c.what;
}

// The first row meets every condition, and each later row breaks exactly one, so a failing row
// points to the condition that is not checked. The length must be exactly six: five and seven are
// both refused.
TEST(PairingCode, PairButtonNeedsDeviceConfirmationSixDigitsAndAnIdleStore)
{
    struct Case {
        bool device, confirmed;
        const char* code;
        bool busy, enabled;
    } cases[] = {
        {true, true, "123456", false, true},
        {true, true, "12345", false, false},
        {true, true, "1234567", false, false},
        {true, false, "123456", false, false},
        {false, true, "123456", false, false},
        {true, true, "123456", true, false},
        {true, true, "", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canPair(c.device, c.confirmed, QString::fromLatin1(c.code), c.busy), c.enabled)
            << c.device << c.confirmed << c.code << c.busy;
}

TEST(ConnectSheetLists, DevicesAndCameras)
{
    // Gamma lacks its certificate digest but must still be listed; only Beta's service type
    // removes a device.
    const QList<DiscoveredDevice> found{device(QStringLiteral("Alpha")), device(QStringLiteral("Beta"), kLegacy),
        device(QStringLiteral("Gamma"), kTransfer, false), device(QStringLiteral("Delta"))};
    // The older type never shows; discovery's order is kept.
    EXPECT_EQ(serviceNames(transferDevices(found)),
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Delta")}));

    const QDateTime now = pinnedNow();
    // The roles cover letter case, an empty role, which counts as a camera, and "directorish",
    // which must not be taken for "director". C was last seen 6.4 seconds ago and is still online;
    // D, at 6.5 seconds, is just over the edge.
    const QList<LiveCamera> cameras{
        camera(QStringLiteral("A"), QStringLiteral("camera"), now),
        camera(QStringLiteral("B"), QStringLiteral("director"), now),
        camera(QStringLiteral("C"), QStringLiteral("Camera"), now.addMSecs(-6400)),
        camera(QStringLiteral("D"), QStringLiteral("CAMERA"), now.addMSecs(-6500)), // offline from 6.5 s
        camera(QStringLiteral("E"), QString(), now, true),
        camera(QStringLiteral("F"), QStringLiteral("directorish"), now),
        camera(QStringLiteral("G"), QStringLiteral("camera"), now),
    };
    // B is left out for its role and D for being offline. E stays in the list although it is
    // recording.
    EXPECT_EQ(cameraNames(shareableCameras(cameras, now)),
        (QStringList{
            QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G")}));
    // Being listed is not enough for an enabled tile: E is shared in the list above, yet its tile
    // is disabled while it records.
    EXPECT_TRUE(cameraTileEnabled(cameras[0], now));
    EXPECT_FALSE(cameraTileEnabled(cameras[4], now)); // recording
    EXPECT_FALSE(cameraTileEnabled(cameras[3], now)); // offline
}

TEST(ConnectSheetLists, SelectedDeviceAndRows)
{
    const DiscoveredDevice alpha = device(QStringLiteral("Alpha"));
    const DiscoveredDevice incomplete = device(QStringLiteral("Gamma"), kTransfer, false);
    const QList<DiscoveredDevice> listed{alpha, incomplete};
    // No choice and an id that is no longer listed both give no device, so a stale selection
    // cannot linger.
    EXPECT_EQ(selectedDevice(listed, std::nullopt), std::nullopt);
    EXPECT_EQ(selectedDevice(listed, alpha.id()), alpha);
    EXPECT_EQ(selectedDevice(listed, QStringLiteral("gone")), std::nullopt);
    // Same name, new session: another id, so no longer the chosen device.
    DiscoveredDevice renewed = alpha;
    // Only the session differs, which shows that the session is part of the id.
    renewed.sessionId = QStringLiteral("s-2");
    EXPECT_EQ(selectedDevice({renewed}, alpha.id()), std::nullopt);

    // A complete device gets a green row. The incomplete one below gets an orange row with a
    // warning symbol and a text that says why.
    EXPECT_EQ(deviceRow(alpha, alpha.id()),
        (DeviceRowModel{alpha.id(), QStringLiteral("Alpha"), QStringLiteral("HTTPS \u2022 foreground only"),
            QStringLiteral("iphone.gen3.radiowaves.left.and.right"), ViewTone::green, true, true}));
    // Choosing another device must not mark this row.
    EXPECT_FALSE(deviceRow(alpha, incomplete.id()).chosen);
    EXPECT_EQ(deviceRow(incomplete, std::nullopt),
        (DeviceRowModel{incomplete.id(), QStringLiteral("Gamma"),
            QStringLiteral("Incomplete secure-transfer advertisement"), QStringLiteral("exclamationmark.shield"),
            ViewTone::orange, false, false}));
}

TEST(ConnectSheetTexts, SessionWaitingAndRequestLines)
{
    // Expires at 14:41:53. The expected texts drop the seconds without rounding up and follow the
    // locale passed in: "2:41 PM" for US English, "14:41" for German.
    const TransferSessionSummary session{QStringLiteral("dev-1"), QStringLiteral("Phone A"), QStringLiteral("s"),
        QDateTime(QDate(2026, 3, 14), QTime(14, 41, 53), Qt::UTC), kDigest};
    EXPECT_EQ(sessionDetail(session, QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("Read-only \u2022 expires 2:41 PM"));
    EXPECT_EQ(sessionDetail(session, QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("Read-only \u2022 expires 14:41"));
    EXPECT_EQ(waitingDetail(false), QStringLiteral("Keep Orvo open on the same trusted Wi-Fi network."));
    EXPECT_EQ(waitingDetail(true), QStringLiteral("Choose a live camera and approve the request on that device."));
    // The message passes through unchanged; the flag alone picks the symbol and tone, a warning
    // triangle in orange when true and a tapping hand in green when false.
    EXPECT_EQ(requestStatusLine(QStringLiteral("Declined on Cam A."), true),
        (RequestStatusModel{
            QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Declined on Cam A."), ViewTone::orange}));
    EXPECT_EQ(requestStatusLine(QStringLiteral("Approved"), false),
        (RequestStatusModel{QStringLiteral("hand.tap.fill"), QStringLiteral("Approved"), ViewTone::green}));
}
