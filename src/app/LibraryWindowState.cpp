/*
 * Keeps what one library window shows and has typed, and passes changes of the library to the
 * store. Apart from selectDevice, the setters and sheet switches emit only on a real change, so a
 * view that writes a value back on its signal does not loop. The sheet flags share one signal and
 * the pairing fields another, so a listener has to read the whole group again.
 */
#include "app/LibraryWindowState.h"

#include "app/AppLogging.h"
#include "app/ConnectSheetModel.h"
#include "app/LibraryActions.h"
#include "store/AppStore.h"

#include <QPointer>

namespace orvo {

LibraryWindowState::LibraryWindowState(QObject* parent) : QObject(parent)
{ }

void LibraryWindowState::setProjectSearch(const QString& search)
{
    if (m_projectSearch == search)
        return;
    m_projectSearch = search;
    emit projectSearchChanged();
}

void LibraryWindowState::openNewProject()
{
    if (m_showNewProject)
        return;
    m_showNewProject = true;
    emit sheetsChanged();
}

void LibraryWindowState::setNewProjectName(const QString& name)
{
    if (m_newProjectName == name)
        return;
    m_newProjectName = name;
    emit newProjectNameChanged();
}

void LibraryWindowState::cancelNewProject()
{
    if (!m_showNewProject)
        return;
    m_showNewProject = false;
    emit sheetsChanged();
}

void LibraryWindowState::createProject(AppStore& store)
{
    // The name is handed over before it is emptied. The sheet closes even when the store ignores a
    // blank name.
    store.createProject(m_newProjectName);
    setNewProjectName(QString());
    cancelNewProject();
}

void LibraryWindowState::openRenameProject(const AppStore& store)
{
    // Applies the Rename button's own rule, so a call from elsewhere cannot open the sheet for a
    // holding project.
    if (!libraryActionState(LibraryActionInputs::of(store)).rename)
        return;
    const std::optional<ORVOProject> project = store.selectedProject();
    // Filled in before sheetsChanged, so that a listener opening the sheet finds the name in
    // place. A call while the sheet is open resets the typed name to the current one.
    setRenameProjectName(project ? project->name : QString());
    if (m_showRenameProject)
        return;
    m_showRenameProject = true;
    emit sheetsChanged();
}

void LibraryWindowState::setRenameProjectName(const QString& name)
{
    if (m_renameProjectName == name)
        return;
    m_renameProjectName = name;
    emit renameProjectNameChanged();
}

void LibraryWindowState::cancelRenameProject()
{
    if (!m_showRenameProject)
        return;
    m_showRenameProject = false;
    emit sheetsChanged();
}

void LibraryWindowState::renameProject(AppStore& store)
{
    store.renameSelectedProject(m_renameProjectName);
    cancelRenameProject();
}

void LibraryWindowState::openCatalog()
{
    if (m_showCatalog)
        return;
    m_showCatalog = true;
    emit sheetsChanged();
}

void LibraryWindowState::dismissCatalog()
{
    if (!m_showCatalog)
        return;
    m_showCatalog = false;
    emit sheetsChanged();
}

void LibraryWindowState::selectDevice(const QString& deviceID)
{
    // A code and a confirmed fingerprint belong to one device and must not carry over to the next.
    // All three fields are set before the single signal, so no listener sees a mixture.
    m_pairingDeviceID = deviceID;
    m_pairingCode.clear();
    m_fingerprintConfirmed = false;
    emit pairingChanged();
}

int LibraryWindowState::editPairingCode(const QString& edited, int cursor)
{
    // The cursor is returned even when the code stays the same: typing "x" after "12" filters back
    // to "12" without a signal, yet the field still has to drop the "x" and put its cursor at 2.
    const PairingCodeEdit filtered = filterPairingCode(edited, cursor);
    setPairingCode(filtered.code);
    return filtered.cursor;
}

void LibraryWindowState::setPairingCode(const QString& code)
{
    if (m_pairingCode == code)
        return;
    m_pairingCode = code;
    emit pairingChanged();
}

void LibraryWindowState::setFingerprintConfirmed(bool confirmed)
{
    if (m_fingerprintConfirmed == confirmed)
        return;
    m_fingerprintConfirmed = confirmed;
    emit pairingChanged();
}

// `device` is taken by value so that it lives in the coroutine across the wait; `store` is a
// reference and has to outlive the task.
QCoro::Task<bool> LibraryWindowState::pair(AppStore& store, DiscoveredDevice device)
{
    // The window, and this state with it, may close while the phone answers.
    QPointer<LibraryWindowState> self(this);
    qCDebug(lcApp) << "pairing with" << device.serviceName;
    QCoro::Task<bool> pairing = store.pairAndConnect(device, m_pairingCode, m_fingerprintConfirmed);
    const bool paired = co_await pairing;
    // `self` has to be tested before any member is touched, since this object may be gone after
    // the wait. The store's answer is still returned to the caller.
    if (!self || !paired)
        co_return paired;
    setPairingCode(QString());
    setFingerprintConfirmed(false);
    dismissCatalog();
    co_return true;
}

} // namespace orvo
