#pragma once

#include "model/DiscoveredDevice.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace orvo {

class AppStore;

// The view state of one library window: which sheet is shown, the names
// typed in the project sheets, the sidebar search and the pairing fields of
// the connect sheet (kept here, so that they survive closing and reopening
// the sheet). Everything shown comes from the store; every change to the
// library goes through the store's operations. Every window has its own.
class LibraryWindowState : public QObject {
    Q_OBJECT

public:
    explicit LibraryWindowState(QObject* parent = nullptr);

    bool showNewProject() const { return m_showNewProject; }
    bool showRenameProject() const { return m_showRenameProject; }
    bool showCatalog() const { return m_showCatalog; }
    const QString& newProjectName() const { return m_newProjectName; }
    const QString& renameProjectName() const { return m_renameProjectName; }
    const std::optional<QString>& pairingDeviceID() const { return m_pairingDeviceID; }
    const QString& pairingCode() const { return m_pairingCode; }
    bool fingerprintConfirmed() const { return m_fingerprintConfirmed; }
    const QString& projectSearch() const { return m_projectSearch; }

    void setProjectSearch(const QString& search);

    // New project sheet. Cancel keeps the typed name for the next opening;
    // Create hands it to the store (which ignores a blank one) and empties it.
    void openNewProject();
    void setNewProjectName(const QString& name);
    void cancelNewProject();
    void createProject(AppStore& store);

    // Rename sheet: starts from the selected project's current name.
    void openRenameProject(const AppStore& store);
    void setRenameProjectName(const QString& name);
    void cancelRenameProject();
    void renameProject(AppStore& store);

    // Connect sheet.
    void openCatalog();
    void dismissCatalog();
    // Choosing a device, also the one already chosen, starts its code and
    // confirmation afresh.
    void selectDevice(const QString& deviceID);
    // Keeps only numeric characters of the edited text, at most six; returns
    // where the cursor goes in the filtered code.
    int editPairingCode(const QString& edited, int cursor);
    void setFingerprintConfirmed(bool confirmed);
    // Pairs with the device using the code and confirmation as they are now.
    // On success the code and confirmation are cleared and the sheet closes;
    // on failure (already reported by the store) nothing changes. The task
    // may outlive this object.
    QCoro::Task<bool> pair(AppStore& store, DiscoveredDevice device);

signals:
    void projectSearchChanged();
    void sheetsChanged();
    void newProjectNameChanged();
    void renameProjectNameChanged();
    void pairingChanged();

private:
    void setPairingCode(const QString& code);

    bool m_showNewProject = false;
    bool m_showRenameProject = false;
    bool m_showCatalog = false;
    QString m_newProjectName;
    QString m_renameProjectName;
    std::optional<QString> m_pairingDeviceID;
    QString m_pairingCode;
    bool m_fingerprintConfirmed = false;
    QString m_projectSearch;
};

} // namespace orvo
