#include "store/RecordingsTree.h"

#include "model/Text.h"
#include "store/SafeIdentifier.h"

#include <QStringList>

namespace orvo {

ClipFilePaths clipFilePaths(const QString& recordingsRoot, const QString& projectID, const QString& takeID,
                            const ORVOClip& clip, qint64 nameMax)
{
    const QStringList levels{recordingsRoot, safeIdentifier(projectID), safeIdentifier(takeID),
                             safeIdentifier(clip.cameraId), safeIdentifier(clip.id)};
    const QString folder = levels.join(QLatin1Char('/'));
    const QString partialSuffix = QStringLiteral(".part");
    QString partialName = clip.fileName + partialSuffix;
    if (text::utf8Length(partialName) > nameMax) {
        partialName = levels.last() + partialSuffix;
        if (levels.last().isEmpty() || text::utf8Length(partialName) > nameMax)
            partialName = QStringLiteral("download") + partialSuffix;
    }
    return ClipFilePaths{folder, folder + QLatin1Char('/') + clip.fileName, folder + QLatin1Char('/') + partialName};
}

} // namespace orvo
