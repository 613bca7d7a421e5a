#include "store/RecordingsTree.h"

#include "model/Text.h"
#include "store/SafeIdentifier.h"

#include <QStringList>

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

} // namespace

ClipFilePaths clipFilePaths(const QString& recordingsRoot, const QString& projectID, const QString& takeID,
    const ORVOClip& clip, qint64 nameMax)
{
    const QStringList levels{
        recordingsRoot, folderLevel(projectID), folderLevel(takeID), folderLevel(clip.cameraId), folderLevel(clip.id)};
    const QString folder = levels.join(QLatin1Char('/'));
    const QString partialSuffix = QStringLiteral(".part");
    QString partialName = clip.fileName + partialSuffix;
    if (text::utf8Length(partialName) > nameMax) {
        partialName = levels.last() + partialSuffix;
        if (text::utf8Length(partialName) > nameMax)
            partialName = QStringLiteral("download") + partialSuffix;
    }
    return ClipFilePaths{folder, folder + QLatin1Char('/') + clip.fileName, folder + QLatin1Char('/') + partialName};
}

} // namespace orvo
