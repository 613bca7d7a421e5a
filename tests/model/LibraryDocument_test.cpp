/*
 * Tests the library document, the tree of projects, takes, clips and timing anchors that
 * ORVOLibrary reads and writes as one JSON text. The full fixture is decoded and checked, then
 * written and read again to show that values survive while unknown keys and absent optionals are
 * left out. keySequences scans the written text itself for the order of keys. A table of small
 * edits to the fixture states which ones make the whole decode throw JsonDecodeError.
 */
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/ORVOLibrary.h"

#include <QFile>
#include <QJsonDocument>

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo;
using orvo::test::fixture;

namespace {

// The key sequence of every object in a written document, in the order the
// text holds them (not as QJsonObject would report them).
QList<QStringList> keySequences(const QByteArray& text)
{
    // Objects are added when they close, so an inner one comes before the one around it: {"a":
    // [{"b": 1}]} gives [b], then [a]. The text must be complete JSON, since brackets and quotes
    // are taken to match.
    QList<QStringList> done;
    // open and isObject are parallel stacks with one entry per open bracket. Arrays get an entry
    // too, which stays empty, so that each closing bracket pops its own level.
    QList<QStringList> open;
    QList<bool> isObject;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            isObject.append(c == '{');
            open.append(QStringList());
        } else if (c == '}' || c == ']') {
            if (isObject.takeLast())
                done.append(open.last());
            open.removeLast();
        } else if (c == '"') {
            qsizetype end = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            while (text.at(end) != '"')
                end += text.at(end) == '\\' ? 2 : 1;
            qsizetype next = end + 1;
            while (next < text.size() && (text.at(next) == ' ' || text.at(next) == '\n'))
                ++next;
            // A string is a key only when a colon follows it; after a string value comes a comma
            // or a closing bracket.
            if (!isObject.isEmpty() && isObject.last() && next < text.size() && text.at(next) == ':')
                open.last().append(QString::fromUtf8(text.mid(i + 1, end - i - 1)));
            // Jumping to the closing quote keeps brackets inside a string from being counted.
            i = end;
        }
    }
    return done;
}

} // namespace

TEST(LibraryDocument, ReadsEveryFieldOfTheFullFixture)
{
    const ORVOLibrary library = ORVOLibrary::decode(fixture("library-full.json"));
    ASSERT_EQ(library.projects.size(), 1);
    const ORVOProject& project = library.projects.first();
    // The fixture spells this 3.0, which is whole and so reads as an integer.
    EXPECT_EQ(project.revision, 3);
    ASSERT_EQ(project.takes.size(), 1);
    const ORVOTake& take = project.takes.first();
    EXPECT_EQ(take.timelineFPS, QStringLiteral("30000/1001"));
    EXPECT_FALSE(take.referenceCameraId.has_value());
    EXPECT_EQ(take.projectRevisionAtCapture, 2);
    ASSERT_EQ(take.clips.size(), 2);
    const ORVOClip& a = take.clips.at(0);
    // The int64 maximum has no exact double, so equality shows the digits were read as an integer.
    EXPECT_EQ(a.sizeBytes, std::numeric_limits<qint64>::max());
    EXPECT_EQ(a.originCatalogRevision, std::numeric_limits<qint64>::min());
    EXPECT_EQ(a.hasVideo, true);
    EXPECT_EQ(a.hasAudio, false);
    EXPECT_EQ(a.deviceName, QStringLiteral("Phone \u00e9"));
    ASSERT_EQ(a.anchors.size(), 1);
    EXPECT_EQ(a.anchors.first(), (TimingAnchor{1.5, 2.0, 1.0, 0.25}));
    const ORVOClip& b = take.clips.at(1);
    EXPECT_FALSE(b.localPath.has_value());
    EXPECT_FALSE(b.sizeBytes.has_value());
    EXPECT_FALSE(b.hasVideo.has_value());
    EXPECT_TRUE(b.anchors.isEmpty());
    // The key is required, but its text may be empty.
    EXPECT_EQ(b.sha256, QString());
}

TEST(LibraryDocument, RoundTripKeepsValuesDropsUnknownKeysAndOmitsAbsentOptionals)
{
    const ORVOLibrary library = ORVOLibrary::decode(fixture("library-full.json"));
    const QByteArray written = library.encode();
    EXPECT_EQ(ORVOLibrary::decode(written), library);
    EXPECT_FALSE(written.contains("futureKey"));
    EXPECT_FALSE(written.contains("unknownTakeKey"));
    EXPECT_FALSE(written.contains("null"));
    EXPECT_FALSE(written.contains("referenceCameraId"));
    EXPECT_TRUE(written.contains("\"anchors\": [\n"));
    EXPECT_TRUE(written.contains("\"sha256\": \"\""));
    // Written again, the bytes are stable.
    EXPECT_EQ(ORVOLibrary::decode(written).encode(), written);
}

TEST(LibraryDocument, WrittenKeysComeInAscendingOrder)
{
    // The optional members get values so that the full key lists can be compared. timelineFPS and
    // the clip's sha256 are left alone and still appear below, as they are written even when
    // nobody sets them.
    ORVOTake take{.id = QStringLiteral("t"), .referenceCameraId = QString()};
    take.createdAt = QStringLiteral("c");
    take.projectNameAtCapture = QStringLiteral("n");
    take.projectRevisionAtCapture = 1;
    take.sourceManifestPath = QStringLiteral("s");
    ORVOClip clip{.id = QStringLiteral("clip-x"), .cameraId = QStringLiteral("c"), .fileName = QStringLiteral("f")};
    clip.localPath = clip.remoteURL = clip.anchorMeaning = clip.mediaKind = clip.timingSidecarURL
        = clip.timingSidecarSHA256 = clip.deviceId = clip.deviceName = QStringLiteral("v");
    clip.sizeBytes = clip.originCatalogRevision = 1;
    clip.hasAudio = clip.hasVideo = true;
    clip.anchors = {TimingAnchor{.sourceSeconds = 0.5, .referenceSeconds = 1, .confidence = 0.9, .uncertaintyMs = 1}};
    take.clips = {clip};
    const ORVOLibrary library{
        {ORVOProject{.id = QStringLiteral("p"), .name = QStringLiteral("n"), .revision = 1, .takes = {take}}}};
    const QByteArray written = library.encode();

    const QList<QStringList> sequences = keySequences(written);
    EXPECT_TRUE(sequences.contains(QStringList({"id", "name", "revision", "takes"})));
    EXPECT_TRUE(sequences.contains(QStringList({"clips", "createdAt", "id", "projectNameAtCapture",
        "projectRevisionAtCapture", "referenceCameraId", "sourceManifestPath", "timelineFPS"})));
    EXPECT_TRUE(sequences.contains(QStringList({"anchorMeaning", "anchors", "cameraId", "deviceId", "deviceName",
        "fileName", "hasAudio", "hasVideo", "id", "localPath", "mediaKind", "originCatalogRevision", "remoteURL",
        "sha256", "sizeBytes", "timingSidecarSHA256", "timingSidecarURL"})));
    EXPECT_TRUE(
        sequences.contains(QStringList({"confidence", "reference_seconds", "source_seconds", "uncertainty_ms"})));
    EXPECT_TRUE(sequences.contains(QStringList({"projects"})));
    // One anchor in one clip in one take in one project, plus the root object.
    EXPECT_EQ(sequences.size(), 5);
    // An empty reference camera is still written, as an empty string.
    EXPECT_TRUE(written.contains("\"referenceCameraId\": \"\""));
    EXPECT_EQ(take.timelineFPS, QStringLiteral("30"));
}

TEST(LibraryDocument, EmptyLibrary)
{
    const QByteArray written = ORVOLibrary().encode();
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), QJsonObject({{"projects", QJsonArray()}}));
    EXPECT_TRUE(ORVOLibrary::decode("{\"projects\": []}").projects.isEmpty());
    // The key is required on reading, which is why an empty library still has to write it.
    EXPECT_THROW(ORVOLibrary::decode("{}"), JsonDecodeError);
}

// Each case edits the full fixture's text; the whole document must then read
// or fail as a unit.
TEST(LibraryDocument, DocumentRulesTable)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool reads;
    };
    // Null divides the fields: revision and hasVideo read it, while timelineFPS and a clip's id
    // refuse it. Numbers and text are not converted into each other, so timelineFPS reads "30" but
    // not 30. Anchor keys are known in their underscore form; renamed to camel case they count as
    // missing. An escaped slash is the same character as a plain one.
    const Case cases[] = {
        {"missing timelineFPS", "\"timelineFPS\": \"30000/1001\",", "", false},
        {"timelineFPS 30", "\"timelineFPS\": \"30000/1001\"", "\"timelineFPS\": \"30\"", true},
        {"timelineFPS null", "\"timelineFPS\": \"30000/1001\"", "\"timelineFPS\": null", false},
        {"timelineFPS number", "\"timelineFPS\": \"30000/1001\"", "\"timelineFPS\": 30", false},
        {"missing anchors", "\"sha256\": \"\",\n              \"anchors\": []", "\"sha256\": \"\"", false},
        {"revision 3.5", "\"revision\": 3.0", "\"revision\": 3.5", false},
        {"revision text", "\"revision\": 3.0", "\"revision\": \"3\"", false},
        {"revision beyond int64", "\"revision\": 3.0", "\"revision\": 9223372036854775808", false},
        {"revision below int64", "\"revision\": 3.0", "\"revision\": -9223372036854775809", false},
        {"revision null", "\"revision\": 3.0", "\"revision\": null", true},
        {"hasVideo 1", "\"hasVideo\": true", "\"hasVideo\": 1", false},
        {"hasVideo null", "\"hasVideo\": true", "\"hasVideo\": null", true},
        {"camelCase anchor keys", "\"source_seconds\": 1.5, \"reference_seconds\": 2",
            "\"sourceSeconds\": 1.5, \"referenceSeconds\": 2", false},
        {"anchor confidence text", "\"confidence\": 1,", "\"confidence\": \"1\",", false},
        {"clip id null", "\"id\": \"clip-b\"", "\"id\": null", false},
        {"clip sha256 missing", "\"sha256\": \"\",", "", false},
        {"projects not a list", "\"projects\": [", "\"projects\": {\"x\": [", false},
        {"take not an object", "\"takes\": [\n        {", "\"takes\": [ 1, \n        {", false},
        {"localPath number", "\"localPath\": \"/home/crew/Videos/Orvo/A001.mov\"", "\"localPath\": 7", false},
        {"createdAt number", "\"createdAt\": \"2026-12-01T10:15:00Z\"", "\"createdAt\": 1764584100", false},
        {"escaped slash", "\"/media/card/source-manifest.json\"", "\"\\/media\\/card\\/source-manifest.json\"", true},
    };
    const QByteArray base = fixture("library-full.json");
    // If the unedited fixture failed to read, the rows that expect an error would pass for the
    // wrong reason.
    ASSERT_NO_THROW(ORVOLibrary::decode(base));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray edited = base;
        // The search is exact down to line breaks and indentation, so reformatting the fixture
        // ends the test here instead of letting a row run on unchanged text.
        ASSERT_TRUE(edited.contains(c.from));
        edited.replace(c.from, c.to);
        if (c.reads)
            EXPECT_NO_THROW(ORVOLibrary::decode(edited));
        else
            EXPECT_THROW(ORVOLibrary::decode(edited), JsonDecodeError);
    }
}

TEST(LibraryDocument, NonFiniteAnchorIsNotWritten)
{
    ORVOClip clip{.id = "c", .cameraId = "cam", .fileName = "f", .sha256 = "x"};
    // JSON has no form for NaN. The anchor lies four levels down, and encode must still throw
    // rather than write something else.
    clip.anchors = {TimingAnchor{.sourceSeconds = std::numeric_limits<double>::quiet_NaN()}};
    const ORVOLibrary library{{ORVOProject{.id = "p", .name = "n", .takes = {ORVOTake{.id = "t", .clips = {clip}}}}}};
    EXPECT_THROW(library.encode(), JsonEncodeError);
}
