/*
 * Gives the app tests a fixed time, stores on temporary folders, and short builders for library
 * records. makeStore() writes a library to disk and lets a real store load it, so tests go through
 * the actual file format. writeManifest() puts a source manifest beside those folders. The folders
 * belong to the LibraryFolders object, which must outlive the stores made from it.
 */
#include "AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orvo::test {

// Given in UTC, so it is the same instant in any time zone.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
}

LibraryFolders::LibraryFolders()
{
    // An ASSERT macro returns from the function and cannot be used in a constructor, so a failure
    // is recorded and the test goes on.
    EXPECT_TRUE(m_root.isValid());
}

// Fixes the clock and the collector name and makes revealing a file do nothing, so results do not
// depend on the machine.
AppStoreServices LibraryFolders::pinnedServices()
{
    AppStoreServices services;
    services.clock = Clock::fixed(pinnedNow());
    services.revealFile = [](const QString&) {};
    services.collectorName = [] { return QStringLiteral("Edit bay"); };
    return services;
}

std::unique_ptr<AppStore> LibraryFolders::makeStore(const ORVOLibrary& library, AppStoreServices services) const
{
    // The folder must exist before the file can be opened in it.
    QDir().mkpath(storage());
    QFile file(storage() + QStringLiteral("/library.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(library.encode());
    // Closed before the store is built, so that the store finds the complete file and not a
    // buffered part. A second call overwrites the library of the first.
    file.close();
    return std::make_unique<AppStore>(storage(), recordings(), std::move(services));
}

// Take "t1" with camera "a" yields clip "t1-a" at "media/a.mov". Only the manifest is written, not
// the media it names.
QString LibraryFolders::writeManifest(const QString& name, const QString& projectID, const QString& projectName,
    const QString& takeID, const QStringList& cameras) const
{
    QJsonArray clips;
    for (const QString& camera : cameras)
        clips.append(QJsonObject{
            {QStringLiteral("clipId"), takeID + QLatin1Char('-') + camera},
            {QStringLiteral("cameraId"), camera},
            {QStringLiteral("takeId"), takeID},
            {QStringLiteral("path"), QStringLiteral("media/") + camera + QStringLiteral(".mov")},
            {QStringLiteral("sha256"), QStringLiteral("aa11")},
        });
    // The first camera is the reference; value(0) gives an empty string for an empty list instead
    // of failing.
    const QJsonObject manifest{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("projectId"), projectID},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("takeId"), takeID},
        {QStringLiteral("referenceCameraId"), cameras.value(0)},
        {QStringLiteral("clips"), clips},
    };
    const QString path = root() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(manifest).toJson());
    // The file is closed by its destructor on return, so the caller can read it at once.
    return path;
}

// The file name follows from the camera id, and the digest is the same text that writeManifest()
// uses.
ORVOClip clip(const QString& id, const QString& cameraId, std::optional<QString> localPath)
{
    ORVOClip c;
    c.id = id;
    c.cameraId = cameraId;
    c.fileName = cameraId + QStringLiteral(".mov");
    c.localPath = std::move(localPath);
    c.sha256 = QStringLiteral("aa11");
    return c;
}

ORVOTake take(const QString& id, QList<ORVOClip> clips)
{
    ORVOTake t;
    t.id = id;
    t.clips = std::move(clips);
    return t;
}

ORVOProject project(const QString& id, const QString& name, QList<ORVOTake> takes)
{
    ORVOProject p;
    p.id = id;
    p.name = name;
    p.revision = 1;
    p.takes = std::move(takes);
    return p;
}

} // namespace orvo::test
