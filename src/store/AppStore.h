#pragma once

#include "model/ActivityEntry.h"
#include "model/Clock.h"
#include "model/DeviceCatalog.h"
#include "model/DiscoveredDevice.h"
#include "model/ORVOLibrary.h"
#include "model/TransferSessionSummary.h"
#include "model/TransferStatus.h"
#include "store/FileRevealer.h"
#include "transfer/TransferClientConfig.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvo {

class AuthenticatedTransferClient;

// The name this computer gives itself to a phone when pairing: its host
// name, or "Orvo Mac" when it has none.
QString localCollectorName();

// What the store needs from its surroundings; tests replace them.
struct AppStoreServices {
    Clock clock = Clock::system();
    FileRevealer revealFile = revealInFileManager;
    std::function<QString()> collectorName = localCollectorName;
    // Time-outs and trust settings of the paired phone sessions.
    TransferClientConfig transferConfig = TransferClientConfig::production();
};

// The single source of truth of the library: the persisted projects, takes
// and clips ("library.json"), this computer's collector identity, the
// selection of the windows, the activity log and the busy and error state.
// Lives on the main thread; every published value has a change signal,
// emitted after the change.
//
// The operations are grouped by concern, one source file each: state, log
// and selection (AppStore.cpp), storage (AppStoreStorage.cpp), projects and
// takes (AppStoreProjects.cpp), manifest import (AppStoreImport.cpp),
// catalog merge (AppStoreMerge.cpp) and the Resolve export
// (AppStoreExport.cpp).
class AppStore : public QObject {
    Q_OBJECT

public:
    // `storageRoot` replaces the support folder and `recordingsRoot` the
    // recordings folder; each names the folder itself. Without them the
    // folders are the user's data and video folders plus "Orvo".
    AppStore(std::optional<QString> storageRoot, std::optional<QString> recordingsRoot, AppStoreServices services = {},
        QObject* parent = nullptr);
    ~AppStore() override;

    AppStore(const AppStore&) = delete;
    AppStore& operator=(const AppStore&) = delete;

    // Published state.
    const ORVOLibrary& library() const { return m_library; }
    const std::optional<QString>& selectedProjectID() const { return m_selectedProjectID; }
    const std::optional<QString>& selectedTakeID() const { return m_selectedTakeID; }
    const QList<TransferStatus>& transfers() const { return m_transfers; }
    const QList<TransferSessionSummary>& transferSessions() const { return m_transferSessions; }
    const QList<ActivityEntry>& activities() const { return m_activities; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The windows write the selection through their lists and pickers, and
    // clear the error when its alert is dismissed.
    void setSelectedProjectID(std::optional<QString> id);
    void setSelectedTakeID(std::optional<QString> id);
    void setErrorMessage(std::optional<QString> message);

    // Derived on every read: the first stored project (take of that project)
    // whose id equals the selected one.
    std::optional<ORVOProject> selectedProject() const;
    std::optional<ORVOTake> selectedTake() const;
    QString collectorIdentity() const { return m_collectorID; }

    // The folders really used, for the settings pane. Not created here.
    QString supportDirectory() const;
    QString recordingsDirectory() const;
    // The support folder of a store made without an override.
    static QString defaultSupportDirectory();

    // Adds a line at the front of the activity log (at most 100 lines kept,
    // newest first). Never touches errorMessage.
    void log(const QString& message, bool error = false);

    // Library operations.
    void createProject(const QString& name);
    void renameSelectedProject(const QString& to);
    bool prepareDirectorTake(const QString& id);
    void setReferenceCamera(const QString& cameraID);
    void importManifest(const QString& manifestPath);

    // Writes the Resolve export package of the selected take into a new
    // folder inside `parentFolder`, awaiting the engine on a worker, and
    // shows its "timeline.fcpxml". Never fails to its caller: the outcome
    // goes to the log or the error alert. Busy while it runs.
    QCoro::Task<> exportSelectedTake(QString parentFolder);

    // Paired phone sessions (AppStoreSessions.cpp). Pairs with the phone,
    // loads, checks and merges its catalog and registers its session; true
    // on success, false after a failure that is already reported. A failed
    // pairing changes neither the library nor the sessions.
    QCoro::Task<bool> pairAndConnect(DiscoveredDevice device, QString pairingCode, bool fingerprintConfirmed);
    QCoro::Task<> endTransferSession(QString deviceId);
    QCoro::Task<> endAllTransferSessions();
    // A take is selected, some of its clips are not on this computer, and
    // each of those has a live session with its phone.
    bool canDownloadSelectedTake() const;

    // Verified resumable download (AppStoreDownload.cpp): brings every clip
    // of the selected take without a local file into the recordings tree,
    // one after another. Each clip reports its own failure.
    QCoro::Task<> downloadSelectedTake();

signals:
    void libraryChanged();
    void selectedProjectIDChanged();
    void selectedTakeIDChanged();
    void transfersChanged();
    void transferSessionsChanged();
    void activitiesChanged();
    void isBusyChanged();
    void errorMessageChanged();

private:
    friend struct AppStoreTestAccess;

    QString loadOrCreateCollectorID();
    void load();
    // Writes the library; reports its own failure and never throws.
    void save();
    QString libraryFilePath() const;

    // Merges a validated phone catalog into `library`, one project at a time
    // (see mergeCatalog in CatalogMerge.h). Throws DriftExportError; after a
    // throw the projects merged before the failing one stay, so the pairing
    // keeps a copy of `library` and puts it back with setLibrary.
    void mergeCatalog(const DeviceCatalog& catalog, const QUrl& catalogURL);

    // A failing operation's message: errorMessage, then the error line.
    void reportFailure(const QString& message);

    void setLibrary(ORVOLibrary library);
    void setBusy(bool busy);
    void setTransfers(QList<TransferStatus> transfers);
    void setTransferSessions(QList<TransferSessionSummary> sessions);

    using TransferClient = std::shared_ptr<AuthenticatedTransferClient>;
    TransferClient registeredClient(const QString& deviceId) const;
    void registerClient(const TransferClient& client);
    // The published summaries less every one of `deviceId`.
    QList<TransferSessionSummary> sessionsWithout(const QString& deviceId) const;
    // Drops the session of `deviceId` when `client` is still the registered
    // one; a session that was replaced meanwhile stays.
    void dropSessionAfterFailure(const QString& deviceId, const TransferClient& client);

    QCoro::Task<> download(ORVOClip clip, QString projectID, QString takeID);
    // Steps of one clip's download from its folder on; throws on failure.
    // Takes its arguments by value: its frame may outlive the caller's.
    QCoro::Task<> transferClip(ORVOClip clip, QString projectID, QString takeID, TransferClient client, QUrl fileURL);
    class InFlight;
    // The library's own clip, or nullptr when the project, take or clip is gone.
    ORVOClip* storedClip(const QString& projectID, const QString& takeID, const QString& clipID);
    void updateClip(const QString& clipID, const QString& takeID, const QString& projectID, const QString& localPath);
    void setTransfer(
        const ORVOClip& clip, TransferPhase phase, qint64 completedBytes, qint64 totalBytes, QString message);

    ORVOLibrary m_library;
    std::optional<QString> m_selectedProjectID;
    std::optional<QString> m_selectedTakeID;
    QList<TransferStatus> m_transfers;
    QList<TransferSessionSummary> m_transferSessions;
    QList<ActivityEntry> m_activities;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;

    AppStoreServices m_services;
    std::optional<QString> m_supportDirectoryOverride;
    std::optional<QString> m_recordingsDirectoryOverride;
    QString m_collectorID;
    // Set when an unreadable "library.json" could not be moved aside: until
    // it is, no save may replace it.
    bool m_unreadableLibraryInPlace = false;
    // The size of the last library read or written, so that a save reserves
    // its output at once.
    qsizetype m_libraryFileSize = 0;

    // The registered client of each paired phone, keyed by the canonical
    // form of its device id.
    std::map<QString, TransferClient> m_transferClients;
    // Clips (canonical ids) whose download is running, so that a second
    // "Download Take" never appends to the same partial file.
    QSet<QString> m_downloadsInFlight;
};

} // namespace orvo
