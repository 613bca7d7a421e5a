#pragma once

#include "model/ORVOLibrary.h"
#include "store/AppStore.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace orvo::test {

// The moment the stores of these tests live at.
QDateTime pinnedNow();

// Temporary support and recordings folders and real stores made on them.
class LibraryFolders {
public:
    LibraryFolders();

    QString storage() const { return m_root.path() + QStringLiteral("/support"); }
    QString recordings() const { return m_root.path() + QStringLiteral("/recordings"); }
    QString root() const { return m_root.path(); }

    // A store that loads `library` from its "library.json".
    std::unique_ptr<AppStore> makeStore(
        const ORVOLibrary& library = {}, AppStoreServices services = pinnedServices()) const;
    static AppStoreServices pinnedServices();

    // Writes a source manifest of one take with clips of the given cameras
    // and returns its path.
    QString writeManifest(const QString& name, const QString& projectID, const QString& projectName,
        const QString& takeID, const QStringList& cameras) const;

private:
    QTemporaryDir m_root;
};

// Records for building libraries in a line.
ORVOClip clip(const QString& id, const QString& cameraId, std::optional<QString> localPath = std::nullopt);
ORVOTake take(const QString& id, QList<ORVOClip> clips = {});
ORVOProject project(const QString& id, const QString& name, QList<ORVOTake> takes = {});

} // namespace orvo::test
