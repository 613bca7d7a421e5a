#include "store/RecordingsTree.h"

#include "model/Text.h"
#include "store/SafeIdentifier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace orvo {

namespace {

// An id with no letter, digit, "-" or "_" (such as "..", "/" or "") has an
// empty folder-safe form; as a path level that would vanish and put the clip
// one level up, beside other projects' or takes' folders, or straight into
// the recordings folder. Such a level is named "_" instead.
QString folderLevel(const QString& id)
{
    const QString safe = safeIdentifier(id);
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

const QString partialSuffix = QStringLiteral(".part");

ClipFilePaths pathsWithClipLevel(
    const QString& parent, const QString& clipLevel, const QString& fileName, qint64 nameMax)
{
    const QString folder = parent + QLatin1Char('/') + clipLevel;
    QString partialName = fileName + partialSuffix;
    if (text::utf8Length(partialName) > nameMax) {
        partialName = clipLevel + partialSuffix;
        if (text::utf8Length(partialName) > nameMax)
            partialName = QStringLiteral("download") + partialSuffix;
    }
    return ClipFilePaths{folder, folder + QLatin1Char('/') + fileName, folder + QLatin1Char('/') + partialName};
}

QString takeFolder(const QString& recordingsRoot, const QString& projectID, const QString& takeID)
{
    return recordingsRoot + QLatin1Char('/') + folderLevel(projectID) + QLatin1Char('/') + folderLevel(takeID);
}

// The clip level of a clip whose usual one is shared: unique to the clip's
// place in the library, and never longer than a file name may be.
QString ownClipLevel(const QString& projectID, const QString& takeID, const QString& clipID, qint64 nameMax)
{
    QByteArray identity;
    for (const QString& id : {projectID, takeID, clipID})
        identity += text::canonicalKey(id).toUtf8() + '\0';
    const QString suffix = QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(12));
    QString safe = folderLevel(clipID);
    while (!safe.isEmpty() && text::utf8Length(safe) + text::utf8Length(suffix) > nameMax)
        safe.chop(safe.size() >= 2 && safe.back().isLowSurrogate() ? 2 : 1);
    return safe + suffix;
}

// One clip of the library, as far as the recordings tree is concerned.
struct Placed {
    ClipFilePaths usual;
    ClipFilePaths own; // with a clip level of its own, once `usual` is shared
    std::optional<QString> localPath;
    bool moved = false;

    // The two files its download writes, in clean form.
    QStringList downloadFiles() const
    {
        const ClipFilePaths& paths = moved ? own : usual;
        return {QDir::cleanPath(paths.destination), QDir::cleanPath(paths.partial)};
    }

    // Every file that belongs to the clip: those of its download, whether it
    // has run or not (so that which clips share a place does not depend on
    // which was downloaded first), and its local file.
    QSet<QString> claimed() const
    {
        const QStringList files = downloadFiles();
        QSet<QString> set(files.begin(), files.end());
        if (localPath)
            set.insert(QDir::cleanPath(*localPath));
        return set;
    }
};

Placed placed(
    const QString& takeFolder, const QString& projectID, const QString& takeID, const ORVOClip& clip, qint64 nameMax)
{
    const QString parent = takeFolder + QLatin1Char('/') + folderLevel(clip.cameraId);
    return Placed{
        .usual = pathsWithClipLevel(parent, folderLevel(clip.id), clip.fileName, nameMax),
        .own = pathsWithClipLevel(parent, ownClipLevel(projectID, takeID, clip.id, nameMax), clip.fileName, nameMax),
        .localPath = clip.localPath,
    };
}

} // namespace

ClipFilePaths clipFilePaths(const QString& recordingsRoot, const QString& projectID, const QString& takeID,
    const ORVOClip& clip, qint64 nameMax)
{
    const QString parent
        = takeFolder(recordingsRoot, projectID, takeID) + QLatin1Char('/') + folderLevel(clip.cameraId);
    return pathsWithClipLevel(parent, folderLevel(clip.id), clip.fileName, nameMax);
}

ClipFilePaths uniqueClipFilePaths(const QString& recordingsRoot, const ORVOLibrary& library, const QString& projectID,
    const QString& takeID, const ORVOClip& clip, qint64 nameMax)
{
    // The clip as its download sees it: without a local file.
    const ORVOClip downloading{.id = clip.id, .cameraId = clip.cameraId, .fileName = clip.fileName};
    // Only clips of takes with the same take folder can download into it;
    // of all others only the local files count, which may lie anywhere.
    const QString ownTakeFolder = takeFolder(recordingsRoot, projectID, takeID);
    const QString ownTakeFolderClean = QDir::cleanPath(ownTakeFolder);
    QList<Placed> clips;
    QSet<QString> elsewhere;
    qsizetype self = -1;
    for (const ORVOProject& project : library.projects)
        for (const ORVOTake& take : project.takes) {
            const QString folder = takeFolder(recordingsRoot, project.id, take.id);
            if (QDir::cleanPath(folder) != ownTakeFolderClean) {
                for (const ORVOClip& stored : take.clips)
                    if (stored.localPath)
                        elsewhere.insert(QDir::cleanPath(*stored.localPath));
                continue;
            }
            const bool selfTake = text::textEquals(project.id, projectID) && text::textEquals(take.id, takeID);
            for (const ORVOClip& stored : take.clips) {
                if (selfTake && text::textEquals(stored.id, clip.id)) {
                    if (self < 0) {
                        self = clips.size();
                        clips.append(placed(folder, projectID, takeID, downloading, nameMax));
                    }
                    continue;
                }
                clips.append(placed(folder, project.id, take.id, stored, nameMax));
            }
        }
    if (self < 0) {
        self = clips.size();
        clips.append(placed(ownTakeFolder, projectID, takeID, downloading, nameMax));
    }

    // Every clip whose download files another clip also claims (or whose
    // partial file would be its own destination) moves to a clip level of
    // its own, all of a group at once, so that the outcome does not depend
    // on the library's order. Such a level might in turn be another clip's
    // usual one (ids can be chosen to look like it), so this repeats until
    // nothing is shared.
    for (;;) {
        QHash<QString, int> claims;
        for (const QString& path : elsewhere)
            ++claims[path];
        for (const Placed& each : clips)
            for (const QString& path : each.claimed())
                ++claims[path];
        QList<qsizetype> sharing;
        for (qsizetype i = 0; i < clips.size(); ++i) {
            if (clips[i].moved)
                continue;
            const QStringList files = clips[i].downloadFiles();
            if (files[0] == files[1] || claims.value(files[0]) > 1 || claims.value(files[1]) > 1)
                sharing.append(i);
        }
        if (sharing.isEmpty())
            break;
        for (const qsizetype i : sharing)
            clips[i].moved = true;
    }
    const Placed& result = clips[self];
    return result.moved ? result.own : result.usual;
}

} // namespace orvo
