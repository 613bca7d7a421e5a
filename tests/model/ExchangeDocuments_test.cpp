/*
 * Checks how the source manifest, the device catalog and the pairing messages are read from and
 * written to JSON. The tests decode a known good text and look at which optional keys come out
 * without a value. The same text then goes through expectEdits, which changes one spot per row and
 * expects decoding either to work or to throw JsonDecodeError. Round trips compare the decoded
 * copy with the value that was encoded.
 */
#include "model/DeviceCatalog.h"
#include "model/JsonReader.h"
#include "model/PairingRequest.h"
#include "model/PairingResponse.h"
#include "model/SourceManifest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::fixture;

namespace {

// One change to a valid document, with reads telling whether it must still decode. An empty to
// deletes the text, so from has to take one neighbouring comma with it; a stray comma would also
// throw, and the row would pass without testing the missing key.
struct Edit {
    const char* name;
    const char* from;
    const char* to;
    bool reads;
};

// Applies each edit to a fresh copy of base, so rows do not build on each other. A failed ASSERT
// leaves only this helper: the rows after it are skipped, but the calling test goes on.
template <typename Decode>
void expectEdits(const QByteArray& base, const std::initializer_list<Edit>& edits, Decode decode)
{
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        QByteArray edited = base;
        // replace() does nothing when the text is not found, so a row that no longer matches would
        // silently test the unedited document.
        ASSERT_TRUE(edited.contains(e.from));
        edited.replace(e.from, e.to);
        if (e.reads)
            EXPECT_NO_THROW(decode(edited));
        else
            EXPECT_THROW(decode(edited), JsonDecodeError);
    }
}

// The edits below match this text byte for byte, spacing included. The unknown key extra is there
// to show that decoding puts up with it.
const char* kPairingReply = R"({"schemaVersion": 1, "deviceId": "d", "sessionId": "s",
    "bearerToken": "0123456789abcdef0123456789abcdef", "expiresAt": "2026-12-18T10:00:00.250Z",
    "scopes": ["catalog.read", "files.read"], "certificateSHA256": "ab", "foregroundOnly": true, "extra": 1})";

} // namespace

TEST(SourceManifestDocument, OptionalAndRequiredKeys)
{
    const SourceManifest manifest = SourceManifest::decode(fixture("manifest-minimal.json"));
    EXPECT_EQ(manifest.schemaVersion, 2); // refused later by the import, not here
    EXPECT_FALSE(manifest.timelineFPS.has_value());
    EXPECT_FALSE(manifest.projectName.has_value());
    ASSERT_EQ(manifest.clips.size(), 3);
    EXPECT_FALSE(manifest.clips.at(0).clipId.has_value());
    EXPECT_FALSE(manifest.clips.at(0).anchors.has_value());
    EXPECT_FALSE(manifest.clips.at(1).anchors.has_value());
    ASSERT_TRUE(manifest.clips.at(2).anchors.has_value());
    EXPECT_TRUE(manifest.clips.at(2).anchors->isEmpty());

    expectEdits(fixture("manifest-minimal.json"),
        {
            {"no referenceCameraId", "\"referenceCameraId\": \"cam-a\",", "", false},
            {"schemaVersion as text", "\"schemaVersion\": 2", "\"schemaVersion\": \"1\"", false},
            {"clip without path", "\"path\": \"A.mov\", ", "", false},
            {"clip without sha256", ", \"sha256\": \"bb\"", "", false},
            {"timelineFPS present", "\"takeId\": \"t1\",\n", "\"takeId\": \"t1\", \"timelineFPS\": \"25\",\n", true},
        },
        [](const QByteArray& b) { return SourceManifest::decode(b); });
}

TEST(SourceManifestDocument, WritesOnlyPresentKeysInOrder)
{
    SourceManifest manifest{.projectId = "p", .takeId = "t", .referenceCameraId = "cam"};
    manifest.clips = {SourceClip{.cameraId = "cam", .takeId = "t", .path = "a.mov", .sha256 = "ff"}};
    const QByteArray written = manifest.encode();
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    // QJsonObject::keys() returns the keys sorted, hence the alphabetical lists. projectName,
    // timelineFPS, clipId and anchors have no value and must not appear.
    EXPECT_EQ(object.keys(), (QStringList{"clips", "projectId", "referenceCameraId", "schemaVersion", "takeId"}));
    EXPECT_EQ(
        object.value("clips").toArray().at(0).toObject().keys(), (QStringList{"cameraId", "path", "sha256", "takeId"}));
    EXPECT_EQ(object.value("schemaVersion").toInteger(), 1);
    EXPECT_EQ(SourceManifest::decode(written), manifest);

    // An empty list is a value too and must not come back as a missing one.
    manifest.clips[0].anchors = QList<TimingAnchor>();
    manifest.timelineFPS = "24000/1001";
    EXPECT_EQ(SourceManifest::decode(manifest.encode()), manifest);
}

TEST(DeviceCatalogDocument, ReadsPresenceAndTypesOnly)
{
    const DeviceCatalog catalog = DeviceCatalog::decode(fixture("catalog-minimal.json"));
    EXPECT_FALSE(catalog.unassignedTakes.has_value());
    ASSERT_EQ(catalog.projects.size(), 1);
    const CatalogTake& take = catalog.projects.first().takes.first();
    EXPECT_FALSE(take.projectId.has_value());
    EXPECT_FALSE(take.clips.first().finalized); // refused by validation, not by reading
    EXPECT_FALSE(take.clips.first().anchors.has_value());

    // Integers must be whole, so 5.5 fails, and a flag must be a JSON boolean, so 0 does not pass
    // for false. unassignedTakes takes an empty list as well as null.
    expectEdits(fixture("catalog-minimal.json"),
        {
            {"no mediaKind", "\"mediaKind\": \"video\",", "", false},
            {"no hasAudio", ",\n              \"hasAudio\": true", "", false},
            {"catalogRevision 5.5", "\"catalogRevision\": 4", "\"catalogRevision\": 5.5", false},
            {"sizeBytes as text", "\"sizeBytes\": 1,", "\"sizeBytes\": \"1\",", false},
            {"finalized as 0", "\"finalized\": false", "\"finalized\": 0", false},
            {"unassigned list", "\"unassignedTakes\": null", "\"unassignedTakes\": []", true},
            {"project revision missing", "\"revision\": 2,", "", false},
            {"top-level array", "{\n  \"schemaVersion\"", "[{\n  \"schemaVersion\"", false},
        },
        [](const QByteArray& b) { return DeviceCatalog::decode(b); });
}

TEST(PairingMessages, RequestEncodesAllSixKeysWithVersionOne)
{
    const PairingRequest request{.requestId = "r",
        .collectorId = "c",
        .collectorName = "Orvo Mac",
        .pairingCode = "123456",
        .certificateSHA256 = "ab"};
    const QByteArray body = request.encode();
    EXPECT_FALSE(body.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // Five members are set above; the sixth key is schemaVersion, written as 1 without being set.
    EXPECT_EQ(object.size(), 6);
    EXPECT_EQ(object.value("schemaVersion").toInteger(), 1);
    EXPECT_EQ(PairingRequest::decode(body), request);
}

TEST(PairingMessages, ResponseDecodingRules)
{
    const PairingResponse reply = PairingResponse::decode(kPairingReply);
    EXPECT_EQ(reply.scopes, (QStringList{"catalog.read", "files.read"}));
    EXPECT_TRUE(reply.foregroundOnly);
    EXPECT_EQ(PairingResponse::decode(reply.encode()), reply);

    expectEdits(kPairingReply,
        {
            {"no foregroundOnly", ", \"foregroundOnly\": true", "", false},
            {"scopes as a string", "[\"catalog.read\", \"files.read\"]", "\"catalog.read files.read\"", false},
            {"scope not a string", "\"files.read\"]", "7]", false},
            {"expiresAt as a number", "\"2026-12-18T10:00:00.250Z\"", "1766052000", false},
            {"foregroundOnly as 1", "\"foregroundOnly\": true", "\"foregroundOnly\": 1", false},
        },
        [](const QByteArray& b) { return PairingResponse::decode(b); });
}

TEST(PairingMessages, DecodeErrorsNeverCarryTheToken)
{
    QByteArray bad = kPairingReply;
    // Makes the token an unquoted number, which is the wrong type. The run 1234567890 occurs
    // nowhere else in the reply, so finding it in the message would mean the value had leaked.
    bad.replace("\"bearerToken\": \"0123456789abcdef0123456789abcdef\"", "\"bearerToken\": 12345678901234567890");
    try {
        PairingResponse::decode(bad);
        FAIL() << "decoded a numeric token";
    } catch (const JsonDecodeError& error) {
        EXPECT_TRUE(error.description().contains("bearerToken"));
        EXPECT_FALSE(error.description().contains("1234567890"));
    }
}
