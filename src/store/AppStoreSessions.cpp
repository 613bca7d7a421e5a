/*
 * Keeps the secure sessions with phones, from pairing to their end. Two records must agree: a map
 * of clients under a canonical device key, and the list of summaries published through
 * setTransferSessions, so the methods that add or remove a client update both. Pairing fetches the
 * phone's catalog, merges it into the library and registers the client only once that has worked.
 * Coroutines hold a guard pointer to the store and test it after a wait, since the store can be
 * destroyed meanwhile.
 */
#include "store/AppStore.h"

#include "model/DriftExportError.h"
#include "model/OrvoError.h"
#include "store/LibraryRules.h"
#include "transfer/AuthenticatedTransferClient.h"
#include "transfer/TransferProtocol.h"

#include <QPointer>
#include <QSysInfo>

namespace orvo {

QString localCollectorName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Orvo Mac") : name;
}

AppStore::~AppStore()
{
    // A download still waiting for a range must not go on writing for a
    // store that is gone: the sessions end with the store, as when the
    // application quits (the phones are not told).
    for (const auto& [key, client] : m_transferClients)
        client->invalidate();
}

AppStore::TransferClient AppStore::registeredClient(const QString& deviceId) const
{
    // The map must be searched with the same canonical key that registerClient stores under; a raw
    // device ID could miss its entry.
    const auto it = m_transferClients.find(text::canonicalKey(deviceId));
    return it == m_transferClients.end() ? nullptr : it->second;
}

QList<TransferSessionSummary> AppStore::sessionsWithout(const QString& deviceId) const
{
    QList<TransferSessionSummary> sessions = m_transferSessions;
    sessions.removeIf([&](const TransferSessionSummary& s) { return text::textEquals(s.deviceId, deviceId); });
    return sessions;
}

void AppStore::registerClient(const TransferClient& client)
{
    // For a phone not seen before, this lookup creates an empty slot, hence the null test below.
    // Registering the same client twice must not invalidate it.
    TransferClient& slot = m_transferClients[text::canonicalKey(client->deviceId())];
    // The phone's earlier session is given up without telling the phone.
    if (slot && slot != client)
        slot->invalidate();
    slot = client;

    // The phone's old summary is taken out before the new one goes in, so pairing again replaces
    // its entry instead of adding a second.
    QList<TransferSessionSummary> sessions = sessionsWithout(client->deviceId());
    sessions.append(client->summary());
    text::localizedStableSort(sessions, [](const TransferSessionSummary& s) { return s.deviceName; });
    setTransferSessions(std::move(sessions));
}

void AppStore::dropSessionAfterFailure(const QString& deviceId, const TransferClient& client)
{
    // The key alone is not enough: if the phone paired again during the request, the map holds
    // another client under the same key, and that one must survive.
    const auto it = m_transferClients.find(text::canonicalKey(deviceId));
    if (it == m_transferClients.end() || it->second != client)
        return; // ended or replaced while the request ran: the newer state stays
    m_transferClients.erase(it);
    client->invalidate();
    setTransferSessions(sessionsWithout(deviceId));
    log(QStringLiteral("Secure transfer authorization was cancelled after a transport failure."), true);
}

QCoro::Task<bool> AppStore::pairAndConnect(DiscoveredDevice device, QString pairingCode, bool fingerprintConfirmed)
{
    setBusy(true);
    const QPointer<AppStore> self(this);
    TransferClient client;
    QByteArray catalogBytes;
    std::optional<QString> failure;
    try {
        QCoro::Task<TransferClient> pairing
            = AuthenticatedTransferClient::pair(std::move(device), std::move(pairingCode), m_collectorID,
                m_services.collectorName(), fingerprintConfirmed, m_services.transferConfig);
        client = co_await std::move(pairing);
        // If the store went away during pairing, the catalog is not fetched, and the new client is
        // invalidated below.
        if (self) {
            QCoro::Task<QByteArray> fetching = client->fetchCatalog();
            catalogBytes = co_await std::move(fetching);
        }
    } catch (const std::exception& error) {
        failure = userFacingDescription(error);
    }
    if (!self) {
        if (client)
            client->invalidate();
        co_return false;
    }

    // From here to the end the store runs without suspension: nothing can
    // change the library between the catalog check and the save.
    if (!failure) {
        // mergeCatalog changes the library project by project. If the third project of a catalog
        // fails, the first two are already in, and only this copy brings back the state before
        // them.
        const ORVOLibrary before = m_library;
        try {
            const DeviceCatalog catalog = DeviceCatalog::decode(catalogBytes);
            if (catalog.schemaVersion != 1)
                throw DriftExportError::invalid(QStringLiteral("Unsupported catalog version."));
            // The catalog must name the phone that was paired, because its clips and their later
            // session lookup go by this device ID.
            if (!text::textEquals(catalog.deviceId, client->deviceId()))
                throw DriftExportError::invalid(
                    QStringLiteral("Catalog device identity differs from the paired camera."));
            try {
                TransferProtocol::validateAuthenticatedCatalog(catalog, client->catalogURL());
                mergeCatalog(catalog, client->catalogURL());
            } catch (...) {
                setLibrary(before);
                throw;
            }

            // Registered only after the merge, so a rejected catalog leaves an earlier session
            // with the same phone in place.
            registerClient(client);
            save();
            const bool unassigned = catalog.unassignedTakes && !catalog.unassignedTakes->isEmpty();
            // One arg() call: a "%1" inside the phone's name stays literal.
            log(QStringLiteral("Paired with %1; merged %2 project(s)%3.")
                    .arg(catalog.deviceName, QString::number(catalog.projects.size()),
                        unassigned ? QStringLiteral(" plus unassigned takes") : QString()));
            // An existing selection is kept; only a store without one moves to the first project.
            if (!m_selectedProjectID && !m_library.projects.isEmpty())
                setSelectedProjectID(m_library.projects.first().id);
            setBusy(false);
            co_return true;
        } catch (const std::exception& error) {
            failure = userFacingDescription(error);
        }
    }

    // The client is null if pairing itself failed. If a later step failed, it is connected but
    // must not stay usable.
    if (client)
        client->invalidate();
    reportFailure(QStringLiteral("Secure camera connection failed: ") + *failure);
    setBusy(false);
    co_return false;
}

QCoro::Task<> AppStore::endTransferSession(QString deviceId)
{
    const auto it = m_transferClients.find(text::canonicalKey(deviceId));
    if (it == m_transferClients.end())
        co_return;
    // The session leaves the map and the list before the wait. If the phone pairs again while the
    // old session is ending, the new entry is therefore not removed by this call. The local copy
    // keeps the client at hand for the request and the log.
    const TransferClient client = it->second;
    m_transferClients.erase(it);
    setTransferSessions(sessionsWithout(deviceId));

    const QPointer<AppStore> self(this);
    QCoro::Task<> ending = client->end();
    co_await std::move(ending);
    if (self)
        log(QStringLiteral("Ended secure transfer session with ") + client->deviceName() + QLatin1Char('.'));
}

QCoro::Task<> AppStore::endAllTransferSessions()
{
    // The loop below waits between clients, so it runs over a local list: the map can change or
    // disappear with the store during a wait, the list cannot.
    QList<TransferClient> clients;
    for (const auto& [key, client] : m_transferClients)
        clients.append(client);
    m_transferClients.clear();
    setTransferSessions({});
    if (clients.isEmpty())
        co_return;

    const QPointer<AppStore> self(this);
    for (const TransferClient& client : clients) {
        QCoro::Task<> ending = client->end();
        co_await std::move(ending);
    }
    if (self)
        log(QStringLiteral("Ended all secure transfer sessions."));
}

bool AppStore::canDownloadSelectedTake() const
{
    const std::optional<ORVOTake> take = selectedTake();
    if (!take)
        return false;
    // Clips that are already local need no session. One local clip and one pending clip with a
    // live session give true; two local clips give false, as nothing is left to download; one
    // pending clip without a session gives false whatever the others are.
    bool anyPending = false;
    for (const ORVOClip& clip : take->clips) {
        if (clip.localPath)
            continue;
        anyPending = true;
        if (!clip.deviceId)
            return false;
        const TransferClient client = registeredClient(*clip.deviceId);
        if (!client || client->isExpired())
            return false;
    }
    return anyPending;
}

} // namespace orvo
