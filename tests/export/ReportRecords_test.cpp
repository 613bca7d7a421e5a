/*
 * Fixes the JSON form of an alignment report and the value semantics of the records inside it. The
 * sample builders give each test a fresh, complete report; encode turns it into bytes, which are
 * either inspected as raw JSON or passed to decode. The refusal tests alter the encoded JSON and
 * expect decode to throw, so they rely on the unaltered sample being valid. The last tests leave
 * JSON aside and check equality, hashing and error texts.
 */
#include "support/Printing.h"

#include "export/AlignmentReport.h"
#include "model/DriftExportError.h"
#include "model/JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace orvo {
namespace {

// The fps value is what 29.97 becomes when it passes through a float, while exactFrameRate holds
// the true fraction 2997/100. Having both set lets the round trip show which one is stored.
MediaInfo sampleMedia()
{
    return MediaInfo{.duration = 12.5,
        .width = 1080,
        .height = 1920,
        .fps = 29.969999313354492,
        .hasAudio = true,
        .exactFrameRate = FrameRate{2997, 100}};
}

DriftCorrection sampleCorrection()
{
    return DriftCorrection{.offsetSeconds = 2.25,
        .referenceSecondsPerSourceSecond = 1.0005,
        .driftPPM = 500,
        .maxResidualMs = 0.5,
        .endpointUncertaintyMs = 2.5,
        .retime = true};
}

// The flags and the schema version are left to their defaults. The speed follows from the
// correction: media stretched by 1.0005 plays at 100 / 1.0005, about 99.95 percent.
AlignmentReport sampleReport()
{
    return AlignmentReport{
        .projectId = QStringLiteral("p-1"),
        .takeId = QStringLiteral("t-1"),
        .referenceCameraId = QStringLiteral("cam-a"),
        .clips = {ExportClipReport{.cameraId = QStringLiteral("cam-b"),
            .path = QStringLiteral("/media/b.mov"),
            .sha256 = QString(64, QLatin1Char('a')),
            .media = sampleMedia(),
            .correction = sampleCorrection(),
            .playbackSpeedPercent = 100 / 1.0005}},
    };
}

// QJsonObject keeps its keys sorted, so no sort is needed here, and the expected lists must be
// written in alphabetical order.
QStringList sortedKeys(const QJsonObject& object)
{
    return object.keys();
}

TEST(ReportRecords, ReportWithOnlyTheRequiredFieldsCarriesTheDefaultsAndWritesEveryKey)
{
    const AlignmentReport report{.projectId = QStringLiteral("p"),
        .takeId = QStringLiteral("t"),
        .referenceCameraId = QStringLiteral("c"),
        .clips = {}};
    // These three are not set above, so the values come from the member initialisers of the
    // record.
    EXPECT_EQ(report.schemaVersion, 1);
    EXPECT_FALSE(report.originalsModified);
    EXPECT_FALSE(report.resolveImportVerified);

    const QJsonObject json = QJsonDocument::fromJson(report.encode()).object();
    EXPECT_EQ(sortedKeys(json),
        (QStringList{"clips", "originalsModified", "projectId", "referenceCameraId", "resolveImportVerified",
            "schemaVersion", "takeId"}));
    EXPECT_EQ(json.value("schemaVersion").toInteger(), 1);
    EXPECT_EQ(json.value("originalsModified"), QJsonValue(false));
    EXPECT_EQ(json.value("resolveImportVerified"), QJsonValue(false));
}

TEST(ReportRecords, NestedRecordsWriteTheirKeysAndReadBack)
{
    const AlignmentReport report = sampleReport();
    const QByteArray bytes = report.encode();
    const QJsonObject clip = QJsonDocument::fromJson(bytes).object().value("clips").toArray().at(0).toObject();
    EXPECT_EQ(
        sortedKeys(clip), (QStringList{"cameraId", "correction", "media", "path", "playbackSpeedPercent", "sha256"}));
    EXPECT_EQ(sortedKeys(clip.value("correction").toObject()),
        (QStringList{"driftPPM", "endpointUncertaintyMs", "maxResidualMs", "offsetSeconds",
            "referenceSecondsPerSourceSecond", "retime"}));
    EXPECT_EQ(
        sortedKeys(clip.value("media").toObject()), (QStringList{"duration", "fps", "hasAudio", "height", "width"}));
    EXPECT_EQ(clip.value("media").toObject().value("hasAudio"), QJsonValue(true));
    EXPECT_EQ(clip.value("correction").toObject().value("retime"), QJsonValue(true));

    const AlignmentReport back = AlignmentReport::decode(bytes);
    // Stops the test here if the count is wrong, since the lines below index the first clip.
    ASSERT_EQ(back.clips.size(), 1);
    EXPECT_EQ(back.projectId, "p-1");
    // This holds although the decoded media has no exact frame rate and the sample has one, so
    // MediaInfo equality must leave exactFrameRate out.
    EXPECT_EQ(back.clips[0].media, sampleMedia());
    EXPECT_EQ(back.clips[0].correction, sampleCorrection());
    // Compared without tolerance: the JSON text has to carry enough digits to give back the same
    // double.
    EXPECT_EQ(back.clips[0].playbackSpeedPercent, 100 / 1.0005);
    // The exact rate is the engine's own and not part of the document.
    EXPECT_FALSE(back.clips[0].media.exactFrameRate.has_value());
}

TEST(ReportRecords, EveryKeyIsRequiredOnRead)
{
    const QJsonObject full = QJsonDocument::fromJson(sampleReport().encode()).object();
    // Takes out one top-level key at a time. That includes schemaVersion and the two flags: their
    // defaults serve code that builds a report, and never fill a gap in a document being read.
    for (const QString& key : full.keys()) {
        QJsonObject broken = full;
        broken.remove(key);
        EXPECT_THROW(AlignmentReport::decode(QJsonDocument(broken).toJson()), JsonDecodeError) << key.toStdString();
    }
    const QJsonObject clip = full.value("clips").toArray().at(0).toObject();
    for (const QString& nested : {QStringLiteral("media"), QStringLiteral("correction")}) {
        for (const QString& key : clip.value(nested).toObject().keys()) {
            // toObject returns a copy, so removing a key from it does not reach the parent. The
            // altered object is therefore put back level by level: into the clip, the clip into a
            // new array, and that into the report.
            QJsonObject inner = clip.value(nested).toObject();
            inner.remove(key);
            QJsonObject brokenClip = clip;
            brokenClip.insert(nested, inner);
            QJsonObject broken = full;
            broken.insert("clips", QJsonArray{brokenClip});
            EXPECT_THROW(AlignmentReport::decode(QJsonDocument(broken).toJson()), JsonDecodeError)
                << nested.toStdString() << "." << key.toStdString();
        }
    }
}

TEST(ReportRecords, WrongJsonTypesAreRefused)
{
    const QJsonObject full = QJsonDocument::fromJson(sampleReport().encode()).object();
    // Replaces a single media value and leaves the rest of the document valid, so a throw can only
    // come from that value.
    const auto withMedia = [&](const char* key, const QJsonValue& value) {
        QJsonObject clip = full.value("clips").toArray().at(0).toObject();
        QJsonObject media = clip.value("media").toObject();
        media.insert(key, value);
        clip.insert("media", media);
        QJsonObject document = full;
        document.insert("clips", QJsonArray{clip});
        return QJsonDocument(document).toJson();
    };
    // Nothing is converted on read: 1 is not a boolean, 1080.5 is not cut to an integer, and a
    // number in quotes stays a string.
    EXPECT_THROW(AlignmentReport::decode(withMedia("hasAudio", 1)), JsonDecodeError);
    EXPECT_THROW(AlignmentReport::decode(withMedia("width", 1080.5)), JsonDecodeError);
    EXPECT_THROW(AlignmentReport::decode(withMedia("duration", "12.5")), JsonDecodeError);
    // JSON has one number type, so a whole value counts as an integer even when it was given as a
    // double.
    EXPECT_NO_THROW(AlignmentReport::decode(withMedia("width", 1080.0)));
}

TEST(ReportRecords, ANonFiniteNumberIsNotWritten)
{
    AlignmentReport report = sampleReport();
    // JSON has no way to write NaN. The encoder has to throw, because QJsonDocument would
    // otherwise store null without any error.
    report.clips[0].correction.driftPPM = std::nan("");
    EXPECT_THROW(report.encode(), JsonEncodeError);
}

TEST(ReportRecords, EqualityAndHashCoverEveryReportedField)
{
    DriftCorrection other = sampleCorrection();
    other.retime = false;
    EXPECT_NE(other, sampleCorrection());
    EXPECT_EQ(sampleCorrection(), sampleCorrection());
    // Equal values must have equal hashes, or QSet and QHash would keep duplicates.
    EXPECT_EQ(qHash(sampleCorrection()), qHash(DriftCorrection(sampleCorrection())));

    MediaInfo wider = sampleMedia();
    wider.width += 1;
    EXPECT_NE(wider, sampleMedia());
    // sampleMedia is listed twice and must collapse into one entry, leaving it and the wider one.
    const QSet<MediaInfo> set{sampleMedia(), wider, sampleMedia()};
    EXPECT_EQ(set.size(), 2);

    // Offset 0 and slope 1 map source time onto itself, so nothing needs retiming.
    EXPECT_EQ(DriftCorrection::identity(),
        (DriftCorrection{.offsetSeconds = 0,
            .referenceSecondsPerSourceSecond = 1,
            .driftPPM = 0,
            .maxResidualMs = 0,
            .endpointUncertaintyMs = 0,
            .retime = false}));
}

// The text alone does not tell the two cases apart; callers that need the difference must ask
// kind.
TEST(ReportRecords, BothErrorCasesDescribeThemselvesByTheirMessageOnly)
{
    const DriftExportError missing = DriftExportError::missing(QStringLiteral("Same text."));
    const DriftExportError invalid = DriftExportError::invalid(QStringLiteral("Same text."));
    EXPECT_EQ(missing.description(), invalid.description());
    EXPECT_EQ(missing.description(), "Same text.");
    EXPECT_NE(missing.kind(), invalid.kind());
}

} // namespace
} // namespace orvo
