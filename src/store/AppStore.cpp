/*
 * Holds the store's published state and changes it through setters that store the value first and
 * emit afterwards, so a slot reads the new state. The selection and busy setters stay silent when
 * nothing changed, while the library, transfer, session and error setters announce every call.
 * Failures go through reportFailure, which feeds the logging category, the error message and the
 * activity list.
 */
#include "store/AppStore.h"

#include "store/LibraryRules.h"
#include "store/StoreLogging.h"

namespace orvo {

namespace {

constexpr qsizetype maximumActivityEntries = 100;

template <typename T>
bool replaceValue(T& field, T value)
{
    // The comparison has to precede the move, which empties or alters value. An unset optional and
    // an empty string count as different.
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

AppStore::AppStore(std::optional<QString> storageRoot, std::optional<QString> recordingsRoot, AppStoreServices services,
    QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_supportDirectoryOverride(std::move(storageRoot)),
      m_recordingsDirectoryOverride(std::move(recordingsRoot))
{
    m_collectorID = loadOrCreateCollectorID();
    load();
    if (!m_library.projects.isEmpty()) {
        const ORVOProject& first = m_library.projects.first();
        // Set directly, as nobody can yet be connected to the signals. If the first project has no
        // takes, the take selection stays unset.
        m_selectedProjectID = first.id;
        if (!first.takes.isEmpty())
            m_selectedTakeID = first.takes.first().id;
    }
}

void AppStore::setSelectedProjectID(std::optional<QString> id)
{
    // The take selection is left alone, so selectedTake then looks for the old take id among the
    // new project's takes.
    if (replaceValue(m_selectedProjectID, std::move(id)))
        emit selectedProjectIDChanged();
}

void AppStore::setSelectedTakeID(std::optional<QString> id)
{
    if (replaceValue(m_selectedTakeID, std::move(id)))
        emit selectedTakeIDChanged();
}

void AppStore::setErrorMessage(std::optional<QString> message)
{
    // Every failure is announced, even one that repeats the text on show.
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void AppStore::setLibrary(ORVOLibrary library)
{
    m_library = std::move(library);
    emit libraryChanged();
}

void AppStore::setBusy(bool busy)
{
    if (replaceValue(m_isBusy, busy))
        emit isBusyChanged();
}

void AppStore::setTransfers(QList<TransferStatus> transfers)
{
    m_transfers = std::move(transfers);
    emit transfersChanged();
}

void AppStore::setTransferSessions(QList<TransferSessionSummary> sessions)
{
    m_transferSessions = std::move(sessions);
    emit transferSessionsChanged();
}

std::optional<ORVOProject> AppStore::selectedProject() const
{
    if (!m_selectedProjectID)
        return std::nullopt;
    // The pointer leads into m_library, so a copy is returned that outlives later changes to the
    // library.
    if (const ORVOProject* project = library::firstWithID(m_library.projects, *m_selectedProjectID))
        return *project;
    return std::nullopt;
}

std::optional<ORVOTake> AppStore::selectedTake() const
{
    if (!m_selectedProjectID || !m_selectedTakeID)
        return std::nullopt;
    const ORVOProject* project = library::firstWithID(m_library.projects, *m_selectedProjectID);
    if (!project)
        return std::nullopt;
    if (const ORVOTake* take = library::firstWithID(project->takes, *m_selectedTakeID))
        return *take;
    return std::nullopt;
}

void AppStore::log(const QString& message, bool error)
{
    m_activities.prepend(ActivityEntry(m_services.clock.wall(), message, error));
    // With 100 entries present, prepending makes 101 and this removes one from index 100, the
    // oldest.
    if (m_activities.size() > maximumActivityEntries)
        m_activities.remove(maximumActivityEntries, m_activities.size() - maximumActivityEntries);
    emit activitiesChanged();
}

void AppStore::reportFailure(const QString& message)
{
    // The activity log lasts for the run only; a report needs the failures.
    qCInfo(lcStore).noquote() << message;
    // This emits before the activity entry exists, so a directly connected slot sees the list
    // without this failure.
    setErrorMessage(message);
    log(message, true);
}

} // namespace orvo
