#pragma once

#include "app/LibraryContext.h"
#include "app/widgets/library/LibraryFileChoosers.h"

#include <QMainWindow>

class QAction;
class QTimer;
class QMessageBox;
class QSplitter;

namespace orvo {

class CoalescedRefresh;
class DashboardView;
class ErrorAlert;
class LibraryWindowState;
class ProjectNameSheet;
class ProjectSidebar;
class SecureCameraConnectView;
class TakeListView;

// An "Orvo Library" window: the project sidebar, the take list and the take
// dashboard side by side, the toolbar (Director, Import Manifest, Download
// Take, Export for Resolve), the New project, Rename project and connect
// sheets, and the "Orvo" alert. It keeps only its own view state; all it
// shows comes from the shared store and every change goes through it. Many
// may be open at once; they share the store's selection, each with its own
// search, sheets and pairing fields.
class LibraryWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit LibraryWindow(LibraryContext context, LibraryFileChoosers choosers = LibraryFileChoosers::dialogs(),
        QWidget* parent = nullptr);
    ~LibraryWindow() override;

    LibraryWindowState& state() const { return *m_state; }
    ProjectSidebar* sidebar() const { return m_sidebar; }
    TakeListView* takeList() const { return m_takeList; }
    DashboardView* dashboard() const { return m_dashboard; }
    QSplitter* splitter() const { return m_splitter; }

    QAction* directorAction() const { return m_directorAction; }
    QAction* importManifestAction() const { return m_importAction; }
    QAction* downloadTakeAction() const { return m_downloadAction; }
    QAction* exportAction() const { return m_exportAction; }

    // The sheets while they are shown, else null.
    ProjectNameSheet* newProjectSheet() const;
    ProjectNameSheet* renameProjectSheet() const;
    SecureCameraConnectView* connectSheet() const;
    // The alert while it is shown, else null.
    QMessageBox* alertBox() const;

    // Runs the manifest dialog and imports the chosen file.
    void importManifest();
    // Runs the export-folder dialog and starts the export into it.
    void chooseExportFolder();
    // Starts downloading the selected take.
    void downloadTake();

    // Applies every pending change of the shared objects now.
    void flush();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar();
    void refreshActions();
    void applyIcons();
    void syncSheets();
    QWidget* topSheet() const;

    LibraryContext m_context;
    LibraryFileChoosers m_choosers;
    LibraryWindowState* m_state;
    CoalescedRefresh* m_refresh;
    // Fires when the next paired session expires.
    QTimer* m_expiry;
    QSplitter* m_splitter;
    ProjectSidebar* m_sidebar;
    TakeListView* m_takeList;
    DashboardView* m_dashboard;
    QAction* m_directorAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_downloadAction = nullptr;
    QAction* m_exportAction = nullptr;
    ProjectNameSheet* m_newSheet = nullptr;
    ProjectNameSheet* m_renameSheet = nullptr;
    SecureCameraConnectView* m_connectSheet = nullptr;
    ErrorAlert* m_alert;
};

} // namespace orvo
