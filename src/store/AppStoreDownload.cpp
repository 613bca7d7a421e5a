#include "store/AppStore.h"

#include "export/DriftEngine.h"
#include "model/DigestText.h"
#include "model/DriftExportError.h"
#include "model/WorkerTask.h"
#include "store/LibraryRules.h"
#include "store/PartialFile.h"
#include "store/PartialFileWriter.h"
#include "store/RecordingsTree.h"
#include "store/StorageFiles.h"
#include "store/StoreLogging.h"
#include "transfer/AuthenticatedTransferClient.h"
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"
#include "transfer/TransportError.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>

namespace orvo {

namespace {

bool dropsSession(const std::exception& error)
{
    const auto* orvoError = dynamic_cast<const OrvoError*>(&error);
    return orvoError && orvoError->isTransportOrProtocolFailure();
}

// The clip's paths (no other clip's files among them), its folder made. The
// file system's own name limit decides the partial file's name, so the
// folder exists before the paths are final.
ClipFilePaths downloadPaths(const QString& root, const ORVOLibrary& library, const QString& projectID,
    const QString& takeID, const ORVOClip& clip)
{
    const ClipFilePaths first = uniqueClipFilePaths(root, library, projectID, takeID, clip);
    storage::createFolder(first.folder);
    const ClipFilePaths paths
        = uniqueClipFilePaths(root, library, projectID, takeID, clip, fileNameLimit(first.folder));
    if (paths.folder != first.folder)
        storage::createFolder(paths.folder);
    qCDebug(lcStore) << "Clip" << clip.id << "downloads to" << paths.destination;
    return paths;
}

QCoro::Task<QString> fileDigest(QString path)
{
    return onWorker([path = std::move(path)] { return DriftEngine::sha256(path); });
}

// The partial file's writes, flushes and digest run on workers: however slow
// the disk, the windows never wait for it.
template <typename Step>
auto onPartial(std::shared_ptr<PartialFileWriter> partial, Step step)
{
    return onWorker([partial = std::move(partial), step = std::move(step)] { return step(*partial); });
}

} // namespace

// Marks a clip's download as running for as long as it exists. The store
// may be gone by the time a suspended download unwinds, so the mark is
// cleared only while it still exists.
class AppStore::InFlight {
public:
    InFlight(AppStore& store, QString key) : m_store(&store), m_key(std::move(key))
    {
        store.m_downloadsInFlight.insert(m_key);
    }
    ~InFlight()
    {
        if (m_store)
            m_store->m_downloadsInFlight.remove(m_key);
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    QPointer<AppStore> m_store;
    QString m_key;
};

QCoro::Task<> AppStore::downloadSelectedTake()
{
    const std::optional<ORVOProject> project = selectedProject();
    const std::optional<ORVOTake> take = selectedTake();
    if (!project || !take)
        co_return;

    const QPointer<AppStore> self(this);
    const QList<ORVOClip> clips = take->clips;
    for (const ORVOClip& clip : clips) {
        if (clip.localPath)
            continue;
        QCoro::Task<> downloading = download(clip, project->id, take->id);
        co_await std::move(downloading);
        if (!self)
            co_return;
    }
}

QCoro::Task<> AppStore::download(ORVOClip clip, QString projectID, QString takeID)
{
    // Another run is already writing this clip's partial file, or finished
    // it while this run waited for earlier clips.
    const QString key = text::canonicalKey(clip.id);
    if (m_downloadsInFlight.contains(key))
        co_return;
    if (const ORVOClip* stored = storedClip(projectID, takeID, clip.id); stored && stored->localPath)
        co_return;

    const QUrl remote = clip.remoteURL ? QUrl(*clip.remoteURL, QUrl::StrictMode) : QUrl();
    const TransferClient client = clip.deviceId ? registeredClient(*clip.deviceId) : nullptr;
    if (!clip.sizeBytes || *clip.sizeBytes < 1 || !remote.isValid() || remote.isEmpty() || !client
        || clip.fileName.isEmpty() || !TransferProtocol::isSingleFileName(clip.fileName)) {
        reportFailure(clip.cameraId + QStringLiteral(" has no compatible range-download metadata."));
        co_return;
    }

    QUrl fileURL;
    try {
        fileURL = TransferProtocol::resolvedClipURL(
            remote.toString(QUrl::FullyEncoded), clip.id, client->catalogURL(), false);
    } catch (const std::exception& error) {
        reportFailure(QStringLiteral("Rejected file URL for ") + clip.cameraId + QStringLiteral(": ")
            + userFacingDescription(error));
        co_return;
    }

    const InFlight inFlight(*this, key);
    const QPointer<AppStore> self(this);
    std::optional<QString> failure;
    bool dropSession = false;
    try {
        QCoro::Task<> transferring = transferClip(clip, projectID, takeID, client, fileURL);
        co_await std::move(transferring);
    } catch (const std::exception& error) {
        failure = userFacingDescription(error);
        dropSession = dropsSession(error);
    }
    if (!self || !failure)
        co_return;

    setTransfer(clip, TransferPhase::failed, 0, *clip.sizeBytes, *failure);
    reportFailure(QStringLiteral("Download failed for ") + clip.fileName + QStringLiteral(": ") + *failure);
    if (dropSession)
        dropSessionAfterFailure(*clip.deviceId, client);
}

QCoro::Task<> AppStore::transferClip(
    ORVOClip clip, QString projectID, QString takeID, TransferClient client, QUrl fileURL)
{
    const qint64 sizeBytes = *clip.sizeBytes;
    const QString deviceId = *clip.deviceId;
    const QPointer<AppStore> self(this);

    const ClipFilePaths paths = downloadPaths(recordingsDirectory(), m_library, projectID, takeID, clip);

    if (QFileInfo::exists(paths.destination)) {
        QCoro::Task<QString> hashing = fileDigest(paths.destination);
        const QString digest = co_await std::move(hashing);
        if (!self)
            co_return;
        if (!digest::storedMatchesComputed(clip.sha256, digest))
            throw DriftExportError::invalid(
                QStringLiteral("Existing destination hash differs; move it before retrying."));
        updateClip(clip.id, takeID, projectID, paths.destination);
        setTransfer(clip, TransferPhase::ready, sizeBytes, sizeBytes, QStringLiteral("Verified"));
        co_return;
    }

    PartialFile file(paths.partial);
    qint64 completed = file.size();
    if (completed > sizeBytes)
        throw DriftExportError::invalid(QStringLiteral("Partial file is larger than catalog size."));
    file.seekToEnd();
    setTransfer(clip, TransferPhase::downloading, completed, sizeBytes, QStringLiteral("Resuming"));

    // One digest for the whole download: what the partial file already
    // holds first, then each range as it is appended. Each range streams
    // into the file on the client's worker thread and is complete in the
    // file before the next one is asked for.
    auto partial = std::make_shared<PartialFileWriter>(std::move(file));
    // Its threads are joined where the last reference goes, and a
    // background flush may still be running then: never on this thread.
    const auto release = qScopeGuard([&partial] { QThreadPool::globalInstance()->start([p = std::move(partial)] {}); });
    if (completed > 0) {
        QCoro::Task<> hashing = onPartial(partial, [](PartialFileWriter& p) { p.hashExisting(); });
        co_await std::move(hashing);
        if (!self)
            co_return;
    }

    while (completed < sizeBytes) {
        // A session that was ended, replaced or dropped since the last range
        // takes no further requests.
        if (registeredClient(deviceId) != client)
            throw TransportError(TransportError::Kind::cancelled, QStringLiteral("The transfer session was ended."));
        const qint64 start = completed;
        const qint64 end = std::min(start + TransferProtocol::chunkSize - 1, sizeBytes - 1);
        QCoro::Task<> fetching = client->fetchRange(fileURL, start, end, sizeBytes, clip.sha256, partial);
        co_await std::move(fetching);
        if (!self)
            co_return;
        completed = partial->length();
        setTransfer(clip, TransferPhase::downloading, completed, sizeBytes, QStringLiteral("Downloading"));
    }

    QCoro::Task<> flushing = onPartial(partial, [](PartialFileWriter& p) { p.synchronize(); });
    co_await std::move(flushing);
    if (!self)
        co_return;
    setTransfer(clip, TransferPhase::verifying, sizeBytes, sizeBytes, QStringLiteral("Checking SHA-256"));
    QCoro::Task<QString> hashing = onPartial(partial, [](PartialFileWriter& p) { return p.digest(); });
    const QString digest = co_await std::move(hashing);
    if (!self)
        co_return;
    if (!digest::storedMatchesComputed(clip.sha256, digest)) {
        QCoro::Task<> emptying = onPartial(partial, [](PartialFileWriter& p) { p.truncate(0); });
        co_await std::move(emptying);
        throw TransferProtocolError::invalid(QStringLiteral("Downloaded SHA-256 does not match the phone catalog."));
    }

    storage::moveWithoutReplacing(paths.partial, paths.destination);
    updateClip(clip.id, takeID, projectID, paths.destination);
    setTransfer(clip, TransferPhase::ready, sizeBytes, sizeBytes, QStringLiteral("Verified"));
    save();
    log(QStringLiteral("Downloaded and verified ") + clip.fileName + QLatin1Char('.'));
}

ORVOClip* AppStore::storedClip(const QString& projectID, const QString& takeID, const QString& clipID)
{
    ORVOProject* project = library::firstWithID(m_library.projects, projectID);
    ORVOTake* take = project ? library::firstWithID(project->takes, takeID) : nullptr;
    return take ? library::firstWithID(take->clips, clipID) : nullptr;
}

void AppStore::updateClip(
    const QString& clipID, const QString& takeID, const QString& projectID, const QString& localPath)
{
    ORVOClip* clip = storedClip(projectID, takeID, clipID);
    if (!clip)
        return;
    clip->localPath = localPath;
    emit libraryChanged();
}

void AppStore::setTransfer(
    const ORVOClip& clip, TransferPhase phase, qint64 completedBytes, qint64 totalBytes, QString message)
{
    QList<TransferStatus> rows = m_transfers;
    rows.removeIf([&](const TransferStatus& row) { return text::textEquals(row.id, clip.id); });
    rows.append(TransferStatus{clip.id, clip.fileName, phase, completedBytes, totalBytes, std::move(message)});
    setTransfers(std::move(rows));
}

} // namespace orvo
