/*
 * Checks the small rules built into the plain record types: transfer progress and phase names,
 * when a live camera counts as online or expired, which preview features are advertised, how a
 * frame's rotation is worked out, and what identifies a discovered device. The records are filled
 * in directly, without network or files. The camera tests pass the time in as an argument, so the
 * limits can be tried to the millisecond.
 */
#include "model/ActivityEntry.h"
#include "model/CameraFrameOrientation.h"
#include "model/DiscoveredDevice.h"
#include "model/LiveCamera.h"
#include "model/TransferSessionSummary.h"
#include "model/TransferStatus.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo;

TEST(TransferRecords, ProgressIsAFractionCappedAtOne)
{
    struct Case {
        qint64 completed;
        qint64 total;
        double expected;
    };
    // A total of zero or less gives 0 instead of a division. The cap works at the top end only: 9
    // of 8 MiB gives 1, while -4 of 8 stays -0.5.
    const Case cases[] = {
        {5, 0, 0.0},
        {5, -1, 0.0},
        {4 << 20, 8 << 20, 0.5},
        {8 << 20, 8 << 20, 1.0},
        {9 << 20, 8 << 20, 1.0},
        {-4, 8, -0.5},
        {std::numeric_limits<qint64>::max(), 1, 1.0},
    };
    for (const Case& c : cases) {
        const TransferStatus row{.id = "c", .clipName = "A.mov", .completedBytes = c.completed, .totalBytes = c.total};
        EXPECT_EQ(row.progress(), c.expected) << c.completed << "/" << c.total;
    }
}

TEST(TransferRecords, PhaseRawValuesMatchExactly)
{
    EXPECT_EQ(transferPhaseFromRawValue("Ready"), TransferPhase::ready);
    // Raw values match letter for letter, case included. The loop below takes each listed phase to
    // text and back.
    EXPECT_EQ(transferPhaseFromRawValue("ready"), std::nullopt);
    EXPECT_EQ(transferPhaseFromRawValue("READY"), std::nullopt);
    for (TransferPhase phase : {TransferPhase::queued, TransferPhase::downloading, TransferPhase::verifying,
             TransferPhase::ready, TransferPhase::failed})
        EXPECT_EQ(transferPhaseFromRawValue(rawValue(phase)), phase);
    EXPECT_EQ(rawValue(TransferPhase::verifying), QStringLiteral("Verifying"));
    EXPECT_EQ(toJson(TransferPhase::failed), QJsonValue(QStringLiteral("Failed")));
    EXPECT_EQ(transferPhaseFromJson(QJsonValue(QStringLiteral("Queued"))), TransferPhase::queued);
    EXPECT_EQ(transferPhaseFromJson(QJsonValue(4)), std::nullopt);
}

TEST(TransferRecords, IdentityAndEquality)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Equal time and text do not make two entries equal, so a repeated message keeps its own
    // identity.
    EXPECT_NE(ActivityEntry(now, "same"), ActivityEntry(now, "same"));
    const TransferSessionSummary a{"dev", "Phone", "s", now, "ab"};
    TransferSessionSummary b = a;
    b.expiresAt = now.addSecs(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.deviceId, b.deviceId);
}

TEST(LiveCameraRecord, OnlineAndExpiryLimitsAtTheirBoundaries)
{
    const QDateTime seen = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    LiveCamera camera{.id = "cam", .lastSeen = seen};
    struct Case {
        qint64 afterMs;
        bool online;
        bool expired;
    };
    // Both limits belong to the later state: at 6499 ms the camera is online and at 6500 it is
    // not; at 30000 it is expired. From 6500 up to 30000 it is offline but not yet expired. A
    // lastSeen in the future, the -5000 row, still counts as online.
    const Case cases[] = {
        {-5000, true, false},
        {0, true, false},
        {6400, true, false},
        {6499, true, false},
        {6500, false, false},
        {29900, false, false},
        {30000, false, true},
        {45000, false, true},
    };
    for (const Case& c : cases) {
        const QDateTime at = seen.addMSecs(c.afterMs);
        EXPECT_EQ(camera.isOnline(at), c.online) << c.afterMs;
        EXPECT_EQ(camera.isExpired(at), c.expired) << c.afterMs;
        EXPECT_FALSE(camera.displaysRecording(at));
    }
    // The recording mark follows the online limit: an offline camera does not show it, whatever
    // its flag says.
    camera.recording = true;
    EXPECT_TRUE(camera.displaysRecording(seen.addMSecs(6400)));
    EXPECT_FALSE(camera.displaysRecording(seen.addMSecs(6500)));
}

TEST(LiveCameraRecord, NeverHeardCountsAsOfflineAndExpired)
{
    const LiveCamera camera{.id = "cam", .recording = true};
    // lastSeen is not set. The epoch is tried as well as the present, because a missing time taken
    // as zero would look freshly seen there.
    for (const QDateTime& at : {QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QDateTime::currentDateTimeUtc()}) {
        EXPECT_FALSE(camera.isOnline(at));
        EXPECT_TRUE(camera.isExpired(at));
        EXPECT_FALSE(camera.displaysRecording(at));
    }
    EXPECT_FALSE(camera.isOnline());
}

TEST(LiveCameraRecord, PreviewCapabilityTests)
{
    PreviewCapabilities empty;
    EXPECT_FALSE(empty.isAdvertised());
    EXPECT_FALSE(empty.advertisesH264());
    EXPECT_FALSE(empty.supportsPersistentJPEG());
    EXPECT_TRUE(PreviewCapabilities{.version = 1}.isAdvertised());
    // H.264 needs both the transport and the codec, and the codec name is case-sensitive.
    EXPECT_FALSE(PreviewCapabilities{.codecs = {"h264"}}.advertisesH264());
    EXPECT_FALSE(PreviewCapabilities{.transports = {"h264-avcc-tcp-v1"}}.advertisesH264());
    // The outer parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_FALSE((PreviewCapabilities{.transports = {"h264-avcc-tcp-v1"}, .codecs = {"H264"}}.advertisesH264()));
    EXPECT_TRUE((PreviewCapabilities{.transports = {"h264-avcc-tcp-v1"}, .codecs = {"h264"}}.advertisesH264()));
    EXPECT_TRUE(
        (PreviewCapabilities{.transports = {"jpeg-tcp-v1"}, .persistentModes = {4, 5}}.supportsPersistentJPEG()));
    EXPECT_FALSE((PreviewCapabilities{.transports = {"jpeg-tcp-v1"}, .persistentModes = {4}}.supportsPersistentJPEG()));

    PreviewTransportStatus report;
    EXPECT_FALSE(report.isAdvertised());
    // Either a codec or a mode is enough to count as advertised, whereas persistent JPEG asks for
    // modes 4 and 5 along with the codec; a further mode does no harm.
    EXPECT_TRUE(PreviewTransportStatus{.codec = "JPEG"}.isAdvertised());
    EXPECT_TRUE(PreviewTransportStatus{.modes = {4}}.isAdvertised());
    EXPECT_TRUE((PreviewTransportStatus{.modes = {4, 5, 1}, .codec = "jpeg"}.supportsPersistentJPEG()));
    EXPECT_FALSE((PreviewTransportStatus{.modes = {4}, .codec = "jpeg"}.supportsPersistentJPEG()));
    EXPECT_FALSE((PreviewTransportStatus{.modes = {4, 5}}.supportsPersistentJPEG()));
}

TEST(FrameOrientation, NormalizedDegrees)
{
    // Results lie in 0 to 359. In C++ the remainder keeps the sign, so -450 % 360 is -90, and
    // adding 360 gives 270. The int64 minimum leaves -8 and ends at 352; flipping its sign first
    // would overflow.
    const std::pair<qint64, qint64> cases[] = {{450, 90}, {360, 0}, {-90, 270}, {-360, 0}, {-450, 270}, {0, 0},
        {359, 359}, {std::numeric_limits<qint64>::min(), 352}};
    for (auto [in, out] : cases)
        EXPECT_EQ(CameraFrameOrientation::normalized(in), out) << in;
}

TEST(FrameOrientation, DeclaredAspect)
{
    // True means wider than high. Empty parts are dropped, so 16::9 still has two, but 4:3:2 has
    // three and gives no answer. Neither do equal sides, or a side that is zero, negative or not a
    // number. Spaces and tabs around a part are ignored, a line break is not. 1e400 is beyond the
    // range of double and passes as a huge width, like inf.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"16:9", true},
        {"9:16", false},
        {"9x16", false},
        {"9X16", false},
        {"16 \u00d7 9", true},
        {"16::9", true},
        {":16:9:", true},
        {"4:3:2", std::nullopt},
        {"16", std::nullopt},
        {"16:", std::nullopt},
        {"1:1", std::nullopt},
        {"0:9", std::nullopt},
        {"-16:9", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"16:nine", std::nullopt},
        {"1.5:1", true},
        {"\t16 : 9 ", true},
        {"inf:9", true},
        {"nan:9", std::nullopt},
        {"16:9\n", std::nullopt},
        {"1e400:9", true},
    };
    for (const auto& [aspect, expected] : cases)
        EXPECT_EQ(CameraFrameOrientation::isLandscape(QString::fromUtf8(aspect)), expected) << aspect;
}

TEST(FrameOrientation, EffectiveRotation)
{
    struct Case {
        double width;
        double height;
        const char* aspect;
        qint64 rotation;
        qint64 expected;
    };
    // A quarter turn is dropped when the pixels already have the declared orientation: 1920x1080
    // with 16:9 turns 90 into 0, while 1080x1920 keeps 90. Angles are normalized first, so 450
    // counts as 90. A half turn stays, since it does not swap width and height. The rotation also
    // stays when the aspect cannot be read, a side is zero or NaN, or the sides differ by just
    // 0.4; a difference of 0.6 is already enough.
    const Case cases[] = {
        {1920, 1080, "16:9", 90, 0},
        {1080, 1920, "16:9", 90, 90},
        {1920, 1080, "", 90, 90},
        {1920, 1080, "wide", 90, 90},
        {1000, 1000.4, "16:9", 90, 90},
        {1000, 1000.6, "9:16", 90, 0},
        {1920, 1080, "16:9", 180, 180},
        {1080, 1920, "16:9", 180, 180},
        {1080, 1920, "16:9", -90, 270},
        {1920, 1080, "16:9", 450, 0},
        {1080, 1920, "9:16", 270, 0},
        {0, 1920, "9:16", 270, 270},
        {std::numeric_limits<double>::quiet_NaN(), 1920, "9:16", 90, 90},
        {1920, 1080, "16:9", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraFrameOrientation::effectiveRotation(c.width, c.height, c.aspect, c.rotation), c.expected)
            << c.width << "x" << c.height << " " << c.aspect << " " << c.rotation;
}

namespace {
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Meets the conditions of supportsAuthenticatedTransfer, so a row that changes one member shows
// the effect of that member alone.
DiscoveredDevice transferDevice()
{
    return DiscoveredDevice{.serviceName = "Phone",
        .catalogURL = QUrl("https://10.0.0.2:8443/orvo/v1/catalog"),
        .serviceType = "_orvo-transfer._tcp.",
        .sessionId = "s1",
        .certificateSHA256 = kDigest};
}
} // namespace

TEST(DiscoveredDeviceRecord, AuthenticatedTransferAndFingerprint)
{
    struct Case {
        const char* name;
        std::function<void(DiscoveredDevice&)> edit;
        bool supports;
        const char* fingerprint;
    };
    const char* groups = "0123 4567 89AB CDEF 0123 4567 89AB CDEF";
    // The transfer needs an https address, the exact service type with its final dot, a session
    // that is not empty and a digest of 64 digits in either case. The fingerprint depends on the
    // digest alone, so the rows that break the type, scheme or session still show it. QUrl
    // lower-cases the scheme, which is why HTTPS passes.
    const Case cases[] = {
        {"valid", [](DiscoveredDevice&) {}, true, groups},
        {"upper-case digest", [](DiscoveredDevice& d) { d.certificateSHA256 = kDigest.toUpper(); }, true, groups},
        {"separators", [](DiscoveredDevice& d) { d.certificateSHA256 = kDigest.left(2) + ":" + kDigest.mid(2); }, false,
            "Unavailable"},
        {"63 digits", [](DiscoveredDevice& d) { d.certificateSHA256 = kDigest.left(63); }, false, "Unavailable"},
        {"65 digits", [](DiscoveredDevice& d) { d.certificateSHA256 = kDigest + "0"; }, false, "Unavailable"},
        {"no digest", [](DiscoveredDevice& d) { d.certificateSHA256.reset(); }, false, "Unavailable"},
        {"full-width digits", [](DiscoveredDevice& d) { d.certificateSHA256 = QString(64, QChar(0xFF10)); }, true,
            "\uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10 "
            "\uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10 \uff10\uff10\uff10\uff10"},
        {"legacy type", [](DiscoveredDevice& d) { d.serviceType = "_orvo._tcp."; }, false, groups},
        {"type without dot", [](DiscoveredDevice& d) { d.serviceType = "_orvo-transfer._tcp"; }, false, groups},
        {"HTTPS scheme", [](DiscoveredDevice& d) { d.catalogURL = QUrl("HTTPS://10.0.0.2/c"); }, true, groups},
        {"http scheme", [](DiscoveredDevice& d) { d.catalogURL = QUrl("http://10.0.0.2/c"); }, false, groups},
        {"no session", [](DiscoveredDevice& d) { d.sessionId.reset(); }, false, groups},
        {"empty session", [](DiscoveredDevice& d) { d.sessionId = ""; }, false, groups},
    };
    for (const Case& c : cases) {
        DiscoveredDevice device = transferDevice();
        c.edit(device);
        EXPECT_EQ(device.supportsAuthenticatedTransfer(), c.supports) << c.name;
        EXPECT_EQ(device.fingerprintDisplay(), QString::fromUtf8(c.fingerprint)) << c.name;
    }
}

TEST(DiscoveredDeviceRecord, IdentityLeavesOutDeviceIdPairPathAndFlag)
{
    DiscoveredDevice a = transferDevice();
    DiscoveredDevice b = a;
    b.deviceId = "other";
    b.pairPath = "/x";
    b.foregroundOnly = true;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), "_orvo-transfer._tcp.|Phone|https://10.0.0.2:8443/orvo/v1/catalog|s1|" + kDigest);
    const DiscoveredDevice bare{.serviceName = "P", .catalogURL = QUrl("http://h/c")};
    // A missing session and digest leave empty fields, so the separators stay and the text ends in
    // two bars.
    EXPECT_EQ(bare.id(), QStringLiteral("_orvo._tcp.|P|http://h/c||"));
    EXPECT_EQ(bare.pairPath, QStringLiteral("/orvo/v1/pair"));
}
