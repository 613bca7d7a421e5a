#include "export/DriftEngine.h"

#include "export/AlignmentReport.h"
#include "export/ClipFileChecks.h"
#include "export/ExportLogging.h"
#include "export/Placement.h"
#include "export/Timeline.h"
#include "model/AtomicFile.h"
#include "model/JsonWriter.h"
#include "model/OrvoError.h"
#include "model/SourceManifest.h"
#include "model/Text.h"
#include "model/WorkerTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace orvo::DriftEngine {

namespace {

const QString sameEventAnchors = QStringLiteral("same-event-reference-media-seconds");

// A clip that passed every check of the export.
struct Prepared {
    ORVOClip clip;
    QString path; // absolute
    MediaInfo media;
    DriftCorrection correction;
    QString digest; // computed now, lower case
};

// True when `path` names something. A source follows links (a dangling
// one is a missing source); the destination test does not (a dangling link
// there still takes the name). A path holding a NUL names nothing: the
// system calls would read a shorter path.
enum class Links { follow, doNotFollow };

bool somethingExists(const QString& path, Links links)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return false;
    struct stat status { };
    return (links == Links::follow ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) == 0;
}

QString folderName(const ORVOProject& project, const ORVOTake& take, const Clock& clock)
{
    const QString stamp = clock.wall().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("Orvo_") + project.id + QLatin1Char('_') + take.id + QLatin1Char('_') + stamp;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

// The checks of a clip that need no file read: its local path, absolute.
QString located(const ORVOClip& clip)
{
    if (!clip.localPath)
        throw DriftExportError::missing(clip.cameraId + QStringLiteral(" has not been downloaded."));
    const QString& localPath = *clip.localPath;
    if (!somethingExists(localPath, Links::follow))
        throw DriftExportError::missing(QStringLiteral("Missing source: ") + localPath);
    // Used as stored (relative ones made absolute), never cleaned: with a
    // link in it, "a/link/../b" names another file than "a/b", and the file
    // that was found above must be the one hashed, inspected and exported.
    return QDir::current().absoluteFilePath(localPath);
}

// The rest of a clip's checks, on what its file work found.
Prepared judged(
    const ORVOClip& clip, const QString& path, const ClipFileChecks::Outcome& outcome, const QString& referenceCameraId)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome.digestMatches)
        throw DriftExportError::invalid(QStringLiteral("Checksum mismatch for ") + clip.cameraId + QLatin1Char('.'));
    const MediaInfo& media = *outcome.media;

    DriftCorrection correction = DriftCorrection::identity();
    if (!text::textEquals(clip.cameraId, referenceCameraId)) {
        if (!clip.anchorMeaning || !text::textEquals(*clip.anchorMeaning, sameEventAnchors))
            throw DriftExportError::invalid(clip.cameraId + QStringLiteral(" does not have same-event media anchors."));
        correction = fit(clip.anchors, media.duration);
    }
    return Prepared{clip, path, media, correction, outcome.digest};
}

// Every clip's checks, judged in take order: the first clip that fails, and
// within it the first check, gives the error. The files of several clips
// are read at once; nothing is read for clips after one that fails the
// checks above.
QList<Prepared> prepareClips(const ORVOTake& take, const QString& referenceCameraId)
{
    QList<ClipFileChecks::Clip> files;
    std::exception_ptr unlocated;
    for (const ORVOClip& clip : take.clips) {
        try {
            files.append({located(clip), clip.sha256});
        } catch (const DriftExportError&) {
            unlocated = std::current_exception();
            break;
        }
    }
    ClipFileChecks checks(files, ClipFileChecks::workersFor(files.size()));
    QList<Prepared> result;
    for (qsizetype i = 0; i < files.size(); ++i)
        result.append(judged(take.clips[i], files[i].path, checks.outcome(i), referenceCameraId));
    if (unlocated)
        std::rethrow_exception(unlocated);
    return result;
}

AlignmentReport alignmentReport(const ORVOProject& project, const ORVOTake& take, const QList<Prepared>& prepared)
{
    AlignmentReport report{
        .projectId = project.id,
        .takeId = take.id,
        .referenceCameraId = *take.referenceCameraId,
    };
    for (const Prepared& item : prepared)
        report.clips.append(ExportClipReport{
            .cameraId = item.clip.cameraId,
            .path = item.path,
            .sha256 = item.digest,
            .media = item.media,
            .correction = item.correction,
            .playbackSpeedPercent = 100 / item.correction.referenceSecondsPerSourceSecond,
        });
    return report;
}

SourceManifest sourceManifest(const ORVOProject& project, const ORVOTake& take)
{
    SourceManifest manifest{
        .schemaVersion = 1,
        .projectId = project.id,
        .projectName = project.name,
        .projectRevision = project.revision,
        .projectNameAtCapture = take.projectNameAtCapture,
        .projectRevisionAtCapture = take.projectRevisionAtCapture,
        .takeId = take.id,
        .referenceCameraId = *take.referenceCameraId,
        .timelineFPS = take.timelineFPS,
        .clips = {},
    };
    for (const ORVOClip& clip : take.clips)
        manifest.clips.append(SourceClip{
            .clipId = clip.id,
            .cameraId = clip.cameraId,
            .takeId = take.id,
            .path = clip.localPath.value_or(QString()),
            .sha256 = clip.sha256, // as stored, case kept
            .anchorMeaning = clip.anchorMeaning,
            .anchors = clip.anchors,
            .mediaKind = clip.mediaKind,
            .timingSidecarPath = clip.timingSidecarURL,
            .timingSidecarSHA256 = clip.timingSidecarSHA256,
            .deviceId = clip.deviceId,
            .deviceName = clip.deviceName,
        });
    return manifest;
}

} // namespace

QString exportTake(const ORVOProject& project, const ORVOTake& take, const QString& parent, const Clock& clock)
{
    if (take.clips.isEmpty())
        throw DriftExportError::missing(QStringLiteral("The selected take has no clips."));
    const bool hasReference = take.referenceCameraId
        && std::any_of(take.clips.begin(), take.clips.end(),
            [&](const ORVOClip& clip) { return text::textEquals(clip.cameraId, *take.referenceCameraId); });
    if (!hasReference)
        throw DriftExportError::missing(QStringLiteral("Choose a reference camera before export."));
    const QString& referenceCameraId = *take.referenceCameraId;

    const double rate = fpsValue(take.timelineFPS);

    const QString folder = QDir(parent).absoluteFilePath(folderName(project, take, clock));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // A NUL would make the system calls test and create a shorter path.
    if (nativeFolder.contains('\0'))
        throw DriftExportError::invalid(QStringLiteral("The export folder name is not valid."));
    if (somethingExists(folder, Links::doNotFollow))
        throw DriftExportError::invalid(QStringLiteral("Export destination already exists."));

    // Every clip is checked before any is placed, so a later clip's
    // checksum failure wins over an earlier clip's placement.
    const QList<Prepared> prepared = prepareClips(take, referenceCameraId);

    Timeline timeline{
        .projectName = project.name,
        .takeId = take.id,
        .rate = rate,
        .totalLength = 0,
        .width = prepared.first().media.width,
        .height = prepared.first().media.height,
        .clips = {},
    };
    for (const Prepared& item : prepared) {
        const Placement placement = Placement::snapped(rate, item.correction, item.media.duration, item.clip.cameraId);
        timeline.totalLength = std::max(timeline.totalLength, placement.start + placement.duration);
        timeline.clips.append(Timeline::Clip{item.clip.cameraId, Timeline::fileURL(item.path), item.media, placement});
    }
    const QByteArray timelineBytes = timeline.text().toUtf8();

    // Never an existing folder: mkdir fails when the name appeared since the
    // test above, and only a folder made here is ever removed.
    if (::mkdir(nativeFolder.constData(), 0777) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("Could not create \"%1\"").arg(folder), errno);
    try {
        json::writeFileAtomically(QDir(folder).filePath(QStringLiteral("timeline.fcpxml")), timelineBytes);
        json::writeDocumentFile(QDir(folder).filePath(QStringLiteral("alignment-report.json")),
            alignmentReport(project, take, prepared).toJson());
        json::writeDocumentFile(
            QDir(folder).filePath(QStringLiteral("source-manifest.json")), sourceManifest(project, take).toJson());
        // The new folder's own entry, so that a power cut cannot take the
        // package away once the export has reported it.
        atomic::syncFolder(QFileInfo(folder).absolutePath());
    } catch (const std::exception& error) {
        qCWarning(lcExport) << "Export not written:" << error.what();
        if (!QDir(folder).removeRecursively())
            qCWarning(lcExport) << "Could not remove the unfinished export folder" << folder;
        throw;
    }
    qCDebug(lcExport) << "Exported" << take.clips.size() << "clips to" << folder;
    return folder;
}

QCoro::Task<QString> exportTakeAsync(ORVOProject project, ORVOTake take, QString parent, Clock clock)
{
    return onWorker([project = std::move(project), take = std::move(take), parent = std::move(parent),
                        clock = std::move(clock)] { return exportTake(project, take, parent, clock); });
}

} // namespace orvo::DriftEngine
