/*
 * Feeds camera status payloads, written as JSON text, through the merge, the two preview decoders
 * and the camera list, and compares the results with records spelled out by hand. The merge takes
 * the previous record (or none), the sender, the host, the payload and a time, and yields a new
 * record; the list applies it per camera and keeps its entries ordered, bounded in number and
 * subject to expiry. Every time is passed in as an offset from one fixed instant, so no result
 * depends on the real clock or on waiting.
 */
#include "live/CameraList.h"
#include "live/CameraStatusIngest.h"
#include "live/PreviewObjectDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "model/Text.h"

#include <functional>
#include <random>

namespace orvo {
namespace {

// Text that fails to parse, or whose top level is not an object, gives an empty object without any
// error. A typo in a test payload therefore acts like `{}`, which is itself a valid update that
// keeps the previous values.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

TEST(CameraStatusIngest, FirstPayloadGetsTheDefaults)
{
    // A null previous record stands for a camera not yet known, so every key missing from the
    // payload must fall back to a default.
    const LiveCamera camera = mergedCameraStatus(nullptr, "cam", "10.0.0.5", object(R"({"id":"cam"})"), t0);
    // Battery and free space start as nullopt rather than 0, which keeps "not reported" apart from
    // an empty battery or a full disk. The name falls back to the id, and 0x2014 is an em dash
    // shown for an unknown quality or aspect.
    const LiveCamera expected{
        .id = "cam",
        .name = "cam",
        .role = "CAMERA",
        .host = "10.0.0.5",
        .recording = false,
        .recordingSinceMs = 0,
        .takeId = "",
        .battery = std::nullopt,
        .freeGB = std::nullopt,
        .leftDB = -60.0,
        .rightDB = -60.0,
        .channels = 0,
        .quality = QString(QChar(0x2014)),
        .aspect = QString(QChar(0x2014)),
        .previewRotation = 0,
        .lastSeen = t0,
        .previewCapabilities = {},
        .previewTransport = {},
    };
    EXPECT_EQ(camera, expected);
    // Without a payload id the sender names the camera.
    EXPECT_EQ(mergedCameraStatus(nullptr, "sender", "h", QJsonObject(), t0).id, "sender");
}

TEST(CameraStatusIngest, EachKeyTakesItsValueOrKeepsThePreviousOne)
{
    // Apart from the id, each value in this payload differs from its default. A key that was
    // wrongly reset instead of kept would therefore show up in the comparison.
    const LiveCamera previous = mergedCameraStatus(nullptr, "cam", "10.0.0.5",
        object(R"({"id":"cam","name":"Alpha","role":"DIRECTOR","recording":true,"recordingSinceMs":5000,
            "takeId":"take-1","battery":50,"freeGb":12.5,"leftDb":-10,"rightDb":-12,"channels":2,
            "quality":"4K","aspect":"16:9","previewRotation":90})"),
        t0);
    struct Case {
        const char* payload;
        std::function<void(LiveCamera&)> change; // applied to `previous` to give the expectation
    };
    // The conversion rules work one way: a boolean counts as the number 1 or 0, but a number or
    // string never counts as a boolean, so `"recording":0` leaves the recording on. Fractions are
    // cut towards zero, 87.9 to 87 and -2.5 to -2. An empty takeId is a value and replaces
    // "take-1", while a value of the wrong type keeps the previous one.
    const Case cases[] = {
        {R"({})", [](LiveCamera&) {}},
        {R"({"recording":false})", [](LiveCamera& c) { c.recording = false; }},
        {R"({"recording":0})", [](LiveCamera&) {}},
        {R"({"recording":"false"})", [](LiveCamera&) {}},
        {R"({"name":"Beta","role":"CAMERA"})",
            [](LiveCamera& c) {
                c.name = "Beta";
                c.role = "CAMERA";
            }},
        {R"({"name":7,"role":null})", [](LiveCamera&) {}},
        {R"({"battery":87.9})", [](LiveCamera& c) { c.battery = 87; }},
        {R"({"battery":true})", [](LiveCamera& c) { c.battery = 1; }},
        {R"({"battery":"80"})", [](LiveCamera&) {}},
        {R"({"leftDb":"loud","rightDb":-3.5})", [](LiveCamera& c) { c.rightDB = -3.5; }},
        {R"({"freeGb":false})", [](LiveCamera& c) { c.freeGB = 0.0; }},
        {R"({"recordingSinceMs":-2.5,"channels":1.9})",
            [](LiveCamera& c) {
                c.recordingSinceMs = -2;
                c.channels = 1;
            }},
        {R"({"takeId":"","quality":"HD","aspect":"9:16","previewRotation":-90})",
            [](LiveCamera& c) {
                c.takeId = "";
                c.quality = "HD";
                c.aspect = "9:16";
                c.previewRotation = -90;
            }},
    };
    // Host and last-seen time come from the call and not from the payload, so they change in every
    // case, even for `{}` or a payload whose values are all refused.
    const QDateTime t1 = t0.addSecs(1);
    for (const Case& c : cases) {
        LiveCamera expected = previous;
        c.change(expected);
        expected.host = "10.0.0.6";
        expected.lastSeen = t1;
        EXPECT_EQ(mergedCameraStatus(&previous, "cam", "10.0.0.6", object(c.payload), t1), expected) << c.payload;
    }
}

TEST(CameraStatusIngest, PreviewCapabilitiesObject)
{
    struct Case {
        const char* json;
        std::optional<PreviewCapabilities> expected;
    };
    // An expected `{}` is an empty optional, meaning the object is refused. The version is cut to
    // an integer before it is checked: 1.9 passes as 1, and 0.9 fails as 0. One element of a wrong
    // type discards its whole list, so `[4,"5"]` loses the 4 as well, yet the rest of the object
    // stands. In `[1,2.7,true]` the elements become 1, 2 and 1, which leaves {1, 2}.
    const Case cases[] = {
        {R"(null)", {}},
        {R"([])", {}},
        {R"({})", {}},
        {R"({"v":2})", {}},
        {R"({"v":0.9})", {}},
        {R"({"v":"1"})", {}},
        {R"({"v":1})", PreviewCapabilities{.version = 1}},
        {R"({"v":1.9})", PreviewCapabilities{.version = 1}},
        {R"({"v":true})", PreviewCapabilities{.version = 1}},
        {R"({"v":1,"transports":["JPEG-TCP-V1","H264-AVCC-TCP-V1"],"codecs":["JPEG",3]})",
            PreviewCapabilities{.version = 1, .transports = {"jpeg-tcp-v1", "h264-avcc-tcp-v1"}}},
        {R"({"v":1,"transports":"jpeg","requestModes":[1,2.7,true],"persistentModes":[4,"5"]})",
            PreviewCapabilities{.version = 1, .requestModes = {1, 2}}},
        {R"({"v":1,"link":{"bandGHz":5,"usableMbps":"fast"}})", PreviewCapabilities{.version = 1, .wifiBandGHz = 5.0}},
        {R"({"v":1,"link":[5]})", PreviewCapabilities{.version = 1}},
    };
    for (const Case& c : cases) {
        // The value is wrapped in an array because some cases are a bare null or string, and a
        // JSON document is parsed here from an array or object at its top level.
        const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0);
        EXPECT_EQ(decodePreviewCapabilities(value), c.expected) << c.json;
    }
}

TEST(CameraStatusIngest, PreviewTransportObject)
{
    struct Case {
        const char* json;
        std::optional<PreviewTransportStatus> expected;
    };
    // A measured-capacity flag alone, or a codec of the wrong type beside an empty mode list, is
    // not enough to make a status. Here flags must be real booleans, so `"capacityMeasured":1` is
    // ignored while the policy beside it is kept. Counters are treated one by one, unlike the
    // capability lists: "b" is skipped for being text, and the others become "key=value" strings
    // with 2.7 cut to 2 and false written as 0.
    const Case cases[] = {
        {R"("jpeg")", {}},
        {R"({"capacityMeasured":true})", {}},
        {R"({"codec":7,"modes":[]})", {}},
        {R"({"codec":"jpeg","capacityMeasured":true})",
            PreviewTransportStatus{.codec = "jpeg", .capacityMeasured = true}},
        {R"({"policy":"auto","capacityMeasured":1,"fullStream4K":false})",
            PreviewTransportStatus{.policy = "auto", .fullStream4K = false}},
        {R"({"modes":[4,5],"wallTargetFps":12.5,"selectedTargetFps":true,"thermalLevel":"nominal",
            "connections":2,"deliveryLimitedClients":0,"pendingEncodeJobs":-1,"band":"5GHz","fullStream4K":"yes"})",
            PreviewTransportStatus{.modes = {4, 5},
                .wallTargetFPS = 12,
                .selectedTargetFPS = 1,
                .thermalLevel = "nominal",
                .connections = 2,
                .deliveryLimitedClients = 0,
                .pendingEncodeJobs = -1,
                .band = "5GHz"}},
        {R"({"codec":"jpeg","encodeCounters":{"a":3,"b":"x","c":2.7,"d":-4,"e":false}})",
            PreviewTransportStatus{.codec = "jpeg", .encodeCounters = {"a=3", "c=2", "d=-4", "e=0"}}},
        {R"({"codec":"jpeg","encodeCounters":[1]})", PreviewTransportStatus{.codec = "jpeg"}},
    };
    for (const Case& c : cases) {
        const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0);
        EXPECT_EQ(decodePreviewTransport(value), c.expected) << c.json;
    }
}

TEST(CameraStatusIngest, RejectedNestedObjectsKeepThePreviousValue)
{
    const LiveCamera first = mergedCameraStatus(nullptr, "cam", "h",
        object(R"({"previewCapabilities":{"v":1,"codecs":["jpeg"]},"previewTransport":{"codec":"jpeg"}})"), t0);
    // Both nested objects are present but refused, one for its version and one for carrying
    // nothing but the flag. Refusal must act like a missing key: the h264 codec may not leak in,
    // nor may the old value be cleared.
    const LiveCamera second = mergedCameraStatus(&first, "cam", "h",
        object(R"({"previewCapabilities":{"v":2,"codecs":["h264"]},"previewTransport":{"capacityMeasured":true}})"),
        t0);
    EXPECT_EQ(second.previewCapabilities, first.previewCapabilities);
    EXPECT_EQ(second.previewTransport, first.previewTransport);
    // Checked against a literal too, since the two comparisons above would also hold if both
    // records had lost their capabilities.
    EXPECT_EQ(second.previewCapabilities.codecs, QSet<QString>{"jpeg"});
}

// Keeps the list's own order, so comparing the ids checks the sorting as well as the membership.
QStringList idsOf(const QList<LiveCamera>& cameras)
{
    QStringList ids;
    for (const LiveCamera& camera : cameras)
        ids.append(camera.id);
    return ids;
}

// Letter case is ignored when names are sorted but not when ids are matched, so "b" and "B" below
// are two cameras with equal names.
TEST(CameraList, StaysSortedByNameWithTheUpdatedCameraAfterEqualNames)
{
    CameraList list;
    EXPECT_TRUE(list.ingest("b", "h", object(R"({"id":"b","name":"bravo"})"), t0));
    EXPECT_TRUE(list.ingest("a", "h", object(R"({"id":"a","name":"Alpha"})"), t0));
    EXPECT_TRUE(list.ingest("c", "h", object(R"({"id":"c","name":"charlie"})"), t0));
    EXPECT_EQ(idsOf(list.cameras()), (QStringList{"a", "b", "c"}));

    // Names equal but for letter case: the camera updated last goes after.
    EXPECT_TRUE(list.ingest("B", "h", object(R"({"id":"B","name":"BRAVO"})"), t0));
    EXPECT_EQ(idsOf(list.cameras()), (QStringList{"a", "b", "B", "c"}));
    // Even an empty payload counts as an update: "b" keeps the name "bravo" but moves behind
    // "BRAVO".
    EXPECT_TRUE(list.ingest("b", "h", object(R"({})"), t0));
    EXPECT_EQ(idsOf(list.cameras()), (QStringList{"a", "B", "b", "c"}));

    // A new name moves the camera in the same update, keeping one entry.
    EXPECT_TRUE(list.ingest("a", "h", object(R"({"name":"zulu"})"), t0));
    EXPECT_EQ(idsOf(list.cameras()), (QStringList{"B", "b", "c", "a"}));

    // An unusable camera id changes nothing.
    const QList<LiveCamera> before = list.cameras();
    // Three unusable ids: an empty sender with no id in the payload, an empty payload id, which
    // does not fall back to the sender "x", and an id of 129 characters.
    EXPECT_FALSE(list.ingest("", "h", object(R"({})"), t0));
    EXPECT_FALSE(list.ingest("x", "h", object(R"({"id":""})"), t0));
    EXPECT_FALSE(list.ingest(QString(129, 'x'), "h", object(R"({})"), t0));
    EXPECT_EQ(list.cameras(), before);
}

// The list's places against the plain rule: remove the camera, append the
// merged record, stable-sort by name.
TEST(CameraList, EveryStepMatchesRemoveAppendAndStableSort)
{
    // Many names differ in letter case alone, which makes ties frequent and so exercises the order
    // among equal names.
    const QStringList names{"alpha", "Alpha", "ALPHA", "bravo", "Bravo", "charlie", "delta", "Echo", "echo"};
    // The fixed seed gives the same sequence in every run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 random(23);
    CameraList list;
    QList<LiveCamera> reference;
    QDateTime now = t0;
    for (int step = 0; step < 3000; ++step) {
        // With 40 possible ids the list stays well below its limit of 128. The reference has no
        // rule for pushing cameras out, so more ids than that would make the two differ.
        const QString id = QStringLiteral("cam-%1").arg(random() % 40);
        if (random() % 10 == 0) {
            list.remove(id);
            reference.removeIf([&](const LiveCamera& camera) { return camera.id == id; });
        } else {
            QJsonObject payload{{"id", id}};
            // About two thirds of the payloads carry no name, so a known camera keeps its name and
            // a new one is sorted by its id.
            if (random() % 3 == 0)
                payload.insert("name", names.at(random() % names.size()));
            const auto previous = std::find_if(
                reference.cbegin(), reference.cend(), [&](const LiveCamera& camera) { return camera.id == id; });
            // The merge has to come before the removal below, because `previous` points into
            // `reference` and would no longer be valid afterwards.
            LiveCamera merged
                = mergedCameraStatus(previous == reference.cend() ? nullptr : &*previous, id, "h", payload, now);
            reference.removeIf([&](const LiveCamera& camera) { return camera.id == id; });
            reference.append(merged);
            text::localizedStableSort(
                reference, [](const LiveCamera& camera) -> const QString& { return camera.name; });
            ASSERT_TRUE(list.ingest(id, "h", payload, now));
        }
        // The order is checked after every step to catch the first wrong move; the complete
        // records are compared once, after the loop.
        ASSERT_EQ(idsOf(list.cameras()), idsOf(reference)) << "step " << step;
        now = now.addMSecs(10);
    }
    EXPECT_EQ(list.cameras(), reference);
}

TEST(CameraList, HoldsAtMost128AndANewCameraPushesOutTheOneUpdatedLongestAgo)
{
    CameraList list;
    // Each camera is heard one millisecond after the one before, which gives a clear order of age
    // that is independent of the order by name.
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(list.ingest(QStringLiteral("cam-%1").arg(i), "h", QJsonObject(), t0.addMSecs(i)));
    // Camera 0, the first added, is heard again: camera 1 is now the oldest.
    list.ingest("cam-0", "h", object(R"({"battery":5})"), t0.addSecs(1));
    EXPECT_EQ(list.size(), 128);

    list.ingest("newcomer", "h", QJsonObject(), t0.addSecs(2));
    EXPECT_EQ(list.size(), 128);
    const QStringList ids = idsOf(list.cameras());
    EXPECT_TRUE(ids.contains("newcomer"));
    EXPECT_TRUE(ids.contains("cam-0"));
    EXPECT_FALSE(ids.contains("cam-1"));
    // With "cam-1" gone and "cam-0" refreshed, "cam-2" is now the one updated longest ago.
    list.ingest("another", "h", QJsonObject(), t0.addSecs(3));
    EXPECT_FALSE(idsOf(list.cameras()).contains("cam-2"));
    EXPECT_EQ(list.size(), 128);

    // A pushed-out camera that comes back starts from the defaults.
    list.ingest("cam-1", "h", QJsonObject(), t0.addSecs(4));
    // The returning camera takes a place like any newcomer, which pushes out "cam-3", the next
    // oldest.
    EXPECT_EQ(list.size(), 128);
    EXPECT_EQ(list.newestLastSeen(), t0.addSecs(4));
    EXPECT_FALSE(idsOf(list.cameras()).contains("cam-3"));
    EXPECT_TRUE(list.remove("cam-1"));
    EXPECT_FALSE(list.remove("cam-1"));
    EXPECT_EQ(list.size(), 127);
}

TEST(CameraList, ExpiryRemovesOnlyTheSilentAndAForgottenCameraStartsAgainFromDefaults)
{
    CameraList list;
    EXPECT_EQ(list.newestLastSeen(), std::nullopt);
    list.ingest("old", "h", object(R"({"name":"a","battery":40})"), t0);
    list.ingest("new", "h", object(R"({"name":"b"})"), t0.addMSecs(500));
    EXPECT_EQ(list.newestLastSeen(), t0.addMSecs(500));
    // "old" has been silent for 29.5 s here and stays. At 30,000 ms it reaches exactly 30 s and
    // goes, so the limit itself counts as expired, while "new" is then at 29.5 s.
    EXPECT_FALSE(list.removeExpired(t0.addMSecs(29'500)));
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(list.removeExpired(t0.addMSecs(30'000)));
    EXPECT_EQ(idsOf(list.cameras()), QStringList{"new"});
    list.ingest("old", "h", QJsonObject(), t0.addSecs(31));
    // The former name "a" would have sorted before "b"; falling back to the id "old" puts the
    // camera last.
    EXPECT_EQ(list.cameras().constLast().name, "old");
    EXPECT_EQ(list.cameras().constLast().battery, std::nullopt);
    // By now "new" has been silent for 69.5 s and "old" for 39 s, so one call removes both, and
    // the empty list again has no newest time.
    EXPECT_TRUE(list.removeExpired(t0.addSecs(70)));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.newestLastSeen(), std::nullopt);
}

} // namespace
} // namespace orvo
