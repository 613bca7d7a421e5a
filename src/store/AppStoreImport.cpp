#include "store/AppStore.h"

#include "model/OrvoError.h"
#include "model/SourceManifest.h"
#include "store/ManifestImport.h"
#include "store/StorageFiles.h"

#include <QFileInfo>

namespace orvo {

void AppStore::importManifest(const QString& manifestPath)
{
    // Everything happens on a working copy: a manifest that fails anywhere
    // leaves the library, the selection and "library.json" as they were.
    ORVOLibrary changed = m_library;
    ManifestImportResult result;
    qsizetype clipCount = 0;
    try {
        const QString path = QFileInfo(manifestPath).absoluteFilePath();
        const SourceManifest manifest = SourceManifest::decode(storage::readWholeFile(path));
        clipCount = manifest.clips.size();
        result = applySourceManifest(changed, manifest, path);
    } catch (const OrvoError& error) {
        reportFailure(QStringLiteral("Manifest import failed: ") + error.description());
        return;
    }
    setLibrary(std::move(changed));
    setSelectedProjectID(result.projectID);
    setSelectedTakeID(result.takeID);
    save();
    log(QStringLiteral("Imported take ") + result.takeID + QStringLiteral(" with ") + QString::number(clipCount)
        + QStringLiteral(" camera clip(s)."));
}

} // namespace orvo
