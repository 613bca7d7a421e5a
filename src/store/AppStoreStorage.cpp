/*
 * Keeps the library and this computer's collector identity as two files in the support folder.
 * Loading decodes the library file and publishes it through setLibrary, while saving encodes the
 * whole library again and writes it over the old file. The two share a flag for an unreadable file
 * that could not be moved and a size hint for the encoder. Loading has to come before the first
 * save, since only loading finds out that the present file is unreadable and must not be replaced.
 */
#include "store/AppStore.h"

#include "model/AtomicFile.h"
#include "model/JsonWriter.h"
#include "model/OrvoError.h"
#include "store/CollectorIdentity.h"
#include "store/LibraryCodec.h"
#include "store/StorageFiles.h"
#include "store/StoreLogging.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace orvo {

namespace {

const QString libraryFileName = QStringLiteral("library.json");
const QString collectorFileName = QStringLiteral("collector-id.txt");

QString platformFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Orvo");
}

// Where an unreadable library goes, named by the UTC time of the move.
QString unreadableLibraryTarget(const QString& path, const Clock& clock)
{
    // The name resolves to one second: a move at 14:05:09 UTC ends in "-140509". Callers report
    // the path that moveAside returns, not this one.
    return path + QStringLiteral(".unreadable-") + clock.wall().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

QString AppStore::defaultSupportDirectory()
{
    return platformFolder(QStandardPaths::GenericDataLocation);
}

QString AppStore::supportDirectory() const
{
    return m_supportDirectoryOverride ? *m_supportDirectoryOverride : defaultSupportDirectory();
}

QString AppStore::recordingsDirectory() const
{
    return m_recordingsDirectoryOverride ? *m_recordingsDirectoryOverride
                                         : platformFolder(QStandardPaths::MoviesLocation);
}

QString AppStore::libraryFilePath() const
{
    return supportDirectory() + QLatin1Char('/') + libraryFileName;
}

QString AppStore::loadOrCreateCollectorID()
{
    const QString path = supportDirectory() + QLatin1Char('/') + collectorFileName;
    atomic::removeLeftover(path);
    try {
        // A readable file without a valid UUID throws nothing; it falls through and is replaced by
        // a new identity, just like a missing file.
        if (auto stored = parseCollectorIdentity(storage::readWholeFile(path)))
            return *stored;
    } catch (const FileSystemError&) {
        // No readable file yet: a new identity is made below.
    }
    const QString identity = newLowercaseUUID();
    try {
        storage::createFolder(supportDirectory());
        json::writeFileAtomically(path, identity.toUtf8());
        return identity;
    } catch (const FileSystemError& error) {
        qCWarning(lcStore) << "Collector identity not written:" << error.description();
        log(QStringLiteral("Could not persist this computer's collector identity; a temporary identity will be used."),
            true);
        // Nothing was stored, so this identity is not found again at the next start, which tries
        // to create the file anew.
        return newLowercaseUUID();
    }
}

void AppStore::load()
{
    const QString path = libraryFilePath();
    atomic::removeLeftover(path);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. The second test sends such a link on
    // to the read, whose failure is reported, instead of passing it off as a first start.
    if (!info.exists() && !info.isSymLink())
        return;
    try {
        const QByteArray bytes = storage::readWholeFile(path);
        m_libraryFileSize = bytes.size();
        // A decode error is thrown before setLibrary runs, so the library in memory stays as it
        // was.
        setLibrary(library_codec::decode(bytes));
        qCDebug(lcStore) << "Loaded" << m_library.projects.size() << "projects from" << path;
        return;
    } catch (const OrvoError& error) {
        QString message = QStringLiteral("Could not load the Orvo library: ") + error.description();
        if (!message.endsWith(QLatin1Char('.')))
            message += QLatin1Char('.');
        // The next save would replace the user's whole library with an empty
        // one, so the unreadable file goes out of the way first.
        try {
            const QString moved = storage::moveAside(path, unreadableLibraryTarget(path, m_services.clock));
            message += QStringLiteral(" The unreadable file was moved to \"%1\".").arg(moved);
        } catch (const FileSystemError& moveError) {
            // Makes each later save retry the move before it writes.
            m_unreadableLibraryInPlace = true;
            message
                += QStringLiteral(" It stays in place and will not be overwritten (%1).").arg(moveError.description());
        }
        qCWarning(lcStore).noquote() << message;
        reportFailure(message);
    }
}

void AppStore::save()
{
    const QString path = libraryFilePath();
    try {
        storage::createFolder(supportDirectory());
        if (m_unreadableLibraryInPlace) {
            const QString moved = storage::moveAside(path, unreadableLibraryTarget(path, m_services.clock));
            // Cleared only after the move succeeded. If the move throws, the write below is
            // skipped and the next save tries again.
            m_unreadableLibraryInPlace = false;
            log(QStringLiteral("Moved the unreadable Orvo library to \"%1\".").arg(moved));
        }
        // The document is complete in memory before the file is touched, so a number that cannot
        // be encoded leaves the stored library intact.
        const QByteArray bytes = library_codec::encode(m_library, m_libraryFileSize);
        m_libraryFileSize = bytes.size();
        json::writeFileAtomically(path, bytes);
        qCDebug(lcStore) << "Saved" << m_library.projects.size() << "projects to" << path;
    } catch (const OrvoError& error) {
        qCWarning(lcStore) << "Library not saved:" << error.description();
        // The changes stay in memory, and a later successful save writes them too.
        reportFailure(QStringLiteral("Could not save the Orvo library: ") + error.description());
    }
}

} // namespace orvo
