#pragma once

#include "model/DeviceCatalog.h"
#include "store/AppStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

namespace orvo {

// Reaches the store's private steps that the pairing and download code use.
struct AppStoreTestAccess {
    static void mergeCatalog(AppStore& store, const DeviceCatalog& catalog, const QUrl& catalogURL)
    {
        store.mergeCatalog(catalog, catalogURL);
    }
    static void setLibrary(AppStore& store, ORVOLibrary library) { store.setLibrary(std::move(library)); }
    static void save(AppStore& store) { store.save(); }
};

namespace test {

QDateTime pinnedTime();

// A temporary support folder and recordings folder, and stores made on them
// with a pinned clock.
class StoreFolders {
public:
    StoreFolders();

    QString storage() const { return m_root.path() + QStringLiteral("/support"); }
    QString recordings() const { return m_root.path() + QStringLiteral("/recordings"); }
    QString root() const { return m_root.path(); }
    QString libraryFile() const { return storage() + QStringLiteral("/library.json"); }
    // Where an unreadable library goes at the pinned time.
    QString unreadableLibraryFile() const { return libraryFile() + QStringLiteral(".unreadable-20260314-092653"); }

    std::unique_ptr<AppStore> makeStore(AppStoreServices services = pinnedServices()) const;

    static AppStoreServices pinnedServices();

private:
    QTemporaryDir m_root;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Every key of a JSON document, in the order the text holds them.
QStringList keysInWrittenOrder(const QByteArray& document);

// A fixture file of tests/store/fixtures.
QString fixturePath(const QString& name);

// Copies a fixture manifest into `folder` (created when missing) and returns
// the copy's path, so that its relative clip paths resolve inside `folder`.
QString placeFixture(const QString& name, const QString& folder);

} // namespace test
} // namespace orvo
