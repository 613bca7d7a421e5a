/*
 * Assembles the library window from three panes, a toolbar, three sheets and an error alert, and
 * keeps them in step with two sources. Changes in the shared store, and the end of a transfer
 * session, lead to refreshActions, which enables or disables the toolbar actions. Changes in the
 * window's own state lead to syncSheets, which opens and closes the sheets and then realigns the
 * alert. User commands go to the store or the state object, and the widgets follow from the
 * signals these send back.
 */
#include "app/widgets/library/LibraryWindow.h"

#include "app/LibraryActions.h"
#include "app/LibraryWindowState.h"
#include "app/widgets/CoalescedRefresh.h"
#include "app/widgets/ViewToneColor.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/dashboard/DashboardView.h"
#include "app/widgets/library/ErrorAlert.h"
#include "app/widgets/library/ProjectNameSheet.h"
#include "app/widgets/library/ProjectSidebar.h"
#include "app/widgets/library/TakeListView.h"
#include "store/AppStore.h"
#include "ui/Icons.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

namespace orvo {

namespace {

// The split view's tint: the accent colour of its controls and selections.
void applyAccent(QWidget& widget)
{
    // The highlight is set for the active and inactive groups only, so disabled widgets keep their
    // usual highlight colour; the white text applies to every group.
    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, libraryAccentColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    widget.setPalette(palette);
}

} // namespace

LibraryWindow::LibraryWindow(LibraryContext context, LibraryFileChoosers choosers, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)), m_choosers(std::move(choosers)),
      m_state(new LibraryWindowState(this)), m_refresh(new CoalescedRefresh([this] { refreshActions(); }, this)),
      m_expiry(new QTimer(this))
{
    // Single shot because refreshActions works out the next wait each time it runs. Qt's coarse
    // timers may be off by 5 percent, which on an hour's wait would be three minutes.
    m_expiry->setSingleShot(true);
    m_expiry->setTimerType(Qt::PreciseTimer);
    connect(m_expiry, &QTimer::timeout, m_refresh, &CoalescedRefresh::request);
    // Taken from m_context, since the `context` argument has already been moved from.
    AppStore& store = m_context.store;
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    m_sidebar = new ProjectSidebar(store, *m_state, m_context.openDirector);
    m_sidebar->setMinimumWidth(210);
    m_takeList = new TakeListView(store);
    m_takeList->setMinimumWidth(230);
    m_dashboard = new DashboardView(store);
    // The panes are created without a parent; adding them hands their ownership to the splitter.
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_takeList);
    m_splitter->addWidget(m_dashboard);
    // Extra width goes to the dashboard alone, while the sidebar and take list keep their widths
    // when the window grows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->setSizes({235, 270, 675});
    applyAccent(*m_splitter);
    setCentralWidget(m_splitter);
    buildToolbar();

    // The alert gets a function rather than a sheet, because which sheet is on top changes while
    // the window lives.
    m_alert = new ErrorAlert(
        store, *this, [this] { return topSheet(); }, this);

    connect(m_state, &LibraryWindowState::sheetsChanged, this, &LibraryWindow::syncSheets);
    // The sheets are created on first use, so a name can change before there is a field to show
    // it.
    connect(m_state, &LibraryWindowState::newProjectNameChanged, this, [this] {
        if (m_newSheet)
            m_newSheet->showName(m_state->newProjectName());
    });
    connect(m_state, &LibraryWindowState::renameProjectNameChanged, this, [this] {
        if (m_renameSheet)
            m_renameSheet->showName(m_state->renameProjectName());
    });
    for (auto signal : {&AppStore::libraryChanged, &AppStore::selectedProjectIDChanged,
             &AppStore::selectedTakeIDChanged, &AppStore::isBusyChanged, &AppStore::transferSessionsChanged})
        connect(&store, signal, m_refresh, &CoalescedRefresh::request);
    // Sets the first enabled states and arms the expiry timer. It must follow buildToolbar(),
    // which creates the actions it dereferences.
    refreshActions();
}

LibraryWindow::~LibraryWindow() = default;

void LibraryWindow::buildToolbar()
{
    QToolBar* toolbar = addToolBar(QStringLiteral("Library"));
    toolbar->setObjectName(QStringLiteral("libraryToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Keeps a right click on the toolbar from reaching the main window, whose standard menu would
    // let the user hide the toolbar.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    // An empty widget that takes up the spare width and so pushes the actions to the right end.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_directorAction = toolbar->addAction(QStringLiteral("Director"));
    m_directorAction->setToolTip(QStringLiteral("Open the live Director workspace"));
    m_importAction = toolbar->addAction(QStringLiteral("Import Manifest"));
    m_importAction->setToolTip(QStringLiteral("Import an existing Orvo source manifest"));
    m_downloadAction = toolbar->addAction(QStringLiteral("Download Take"));
    m_downloadAction->setToolTip(QStringLiteral("Resume and verify every pending camera recording in this take"));
    m_exportAction = toolbar->addAction(QStringLiteral("Export for Resolve"));
    m_exportAction->setToolTip(QStringLiteral("Create a new non-destructive Resolve package"));
    applyIcons();

    connect(m_directorAction, &QAction::triggered, this, [this] {
        if (m_context.openDirector)
            m_context.openDirector();
    });
    connect(m_importAction, &QAction::triggered, this, &LibraryWindow::importManifest);
    connect(m_downloadAction, &QAction::triggered, this, &LibraryWindow::downloadTake);
    connect(m_exportAction, &QAction::triggered, this, &LibraryWindow::chooseExportFolder);
}

// The icons are drawn in the palette's button text colour and do not follow it by themselves, so
// changeEvent calls this again when the palette changes.
void LibraryWindow::applyIcons()
{
    const QColor ink = palette().color(QPalette::ButtonText);
    const std::pair<QAction*, const char*> icons[] = {
        {m_directorAction, "rectangle.inset.filled.and.person.filled"},
        {m_importAction, "square.and.arrow.down"},
        {m_downloadAction, "arrow.down.circle"},
        {m_exportAction, "film"},
    };
    for (const auto& [action, symbol] : icons)
        if (action)
            action->setIcon(ui::Icons::icon(QString::fromLatin1(symbol), ink));
}

void LibraryWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A failure reported before this window appeared is shown with it.
    m_alert->sync();
}

void LibraryWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyIcons();
        // The tint goes on the splitter, not on the window, so setting it does not send this
        // window another palette change.
        applyAccent(*m_splitter);
    }
}

void LibraryWindow::refreshActions()
{
    const LibraryActionState actions = libraryActionState(LibraryActionInputs::of(m_context.store));
    m_directorAction->setEnabled(actions.director);
    m_importAction->setEnabled(actions.importManifest);
    m_downloadAction->setEnabled(actions.downloadTake);
    m_exportAction->setEnabled(actions.exportForResolve);

    // A session's end changes what can be downloaded without any signal.
    const std::optional<std::chrono::milliseconds> left
        = untilNextSessionExpiry(m_context.store.transferSessions(), m_context.clock.wall());
    // With no expiry ahead, a wait left from an earlier session must not go on running.
    if (!left) {
        m_expiry->stop();
        return;
    }
    // Long waits are taken in steps that a timer can hold; one past the
    // expiry itself, which is when a session counts as expired.
    constexpr std::chrono::milliseconds longestStep = std::chrono::hours(1);
    // With 30 seconds left the timer runs 30001 ms. With 90 minutes left it runs one hour, and the
    // refresh it then requests measures the remaining 30 minutes and starts it again.
    m_expiry->start(std::min(*left + std::chrono::milliseconds(1), longestStep));
}

void LibraryWindow::importManifest()
{
    if (!m_choosers.chooseManifest)
        return;
    AppStore* store = &m_context.store;
    // The store outlives every window; the import runs at once when the
    // user has chosen, whether or not this window is still open.
    m_choosers.chooseManifest(this, [store](const QString& path) { store->importManifest(path); });
}

void LibraryWindow::chooseExportFolder()
{
    if (!m_choosers.chooseExportFolder)
        return;
    AppStore* store = &m_context.store;
    // A QCoro task starts at once and runs on after its Task object is destroyed, so leaving this
    // callback does not cancel the export. The callback captures the store rather than the window,
    // as in importManifest.
    m_choosers.chooseExportFolder(
        this, [store](const QString& folder) { QCoro::Task<> exporting = store->exportSelectedTake(folder); });
}

void LibraryWindow::downloadTake()
{
    // The store shows the progress; nothing here waits for the end.
    QCoro::Task<> downloading = m_context.store.downloadSelectedTake();
}

// Compares each sheet with its flag in m_state and changes only what differs, so it can run on
// every sheetsChanged. A sheet is created when first wanted, then hidden and reused.
void LibraryWindow::syncSheets()
{
    AppStore& store = m_context.store;
    const auto showSheet = [this](QDialog* sheet, bool shown) {
        if (!sheet)
            return;
        if (shown && !sheet->isVisible())
            sheet->open();
        else if (!shown && sheet->isVisible())
            sheet->done(QDialog::Accepted);
    };

    if (m_state->showNewProject() && !m_newSheet) {
        m_newSheet = new ProjectNameSheet(ProjectNameSheet::newProjectTexts(), this);
        // Typing makes a round trip: the edit goes to the state, whose change signal calls
        // showName with the same text, and showName leaves a field alone that already holds it.
        connect(m_newSheet, &ProjectNameSheet::nameEdited, m_state, &LibraryWindowState::setNewProjectName);
        connect(m_newSheet, &ProjectNameSheet::cancelled, m_state, &LibraryWindowState::cancelNewProject);
        connect(m_newSheet, &ProjectNameSheet::confirmed, this, [this] { m_state->createProject(m_context.store); });
    }
    // A reused sheet still holds the text of its last use, so the state's name is put in before
    // the sheet opens.
    if (m_newSheet && m_state->showNewProject())
        m_newSheet->showName(m_state->newProjectName());
    showSheet(m_newSheet, m_state->showNewProject());

    if (m_state->showRenameProject() && !m_renameSheet) {
        m_renameSheet = new ProjectNameSheet(ProjectNameSheet::renameProjectTexts(), this);
        connect(m_renameSheet, &ProjectNameSheet::nameEdited, m_state, &LibraryWindowState::setRenameProjectName);
        connect(m_renameSheet, &ProjectNameSheet::cancelled, m_state, &LibraryWindowState::cancelRenameProject);
        connect(m_renameSheet, &ProjectNameSheet::confirmed, this, [this] { m_state->renameProject(m_context.store); });
    }
    if (m_renameSheet && m_state->showRenameProject())
        m_renameSheet->showName(m_state->renameProjectName());
    showSheet(m_renameSheet, m_state->showRenameProject());

    if (m_state->showCatalog() && !m_connectSheet)
        m_connectSheet
            = new SecureCameraConnectView(store, m_context.discovery, m_context.liveDiscovery, *m_state, this);
    showSheet(m_connectSheet, m_state->showCatalog());

    // The alert stays above whichever sheet is open now.
    m_alert->sync();
}

QWidget* LibraryWindow::topSheet() const
{
    // The first visible sheet in this order counts as the top one: connect, then rename, then new
    // project. The list names its element type because the three pointers have different types and
    // share only the QDialog base.
    for (QDialog* sheet : std::initializer_list<QDialog*>{m_connectSheet, m_renameSheet, m_newSheet})
        if (sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

ProjectNameSheet* LibraryWindow::newProjectSheet() const
{
    // A sheet that was closed still exists for reuse, so a non-null pointer alone does not mean it
    // is shown.
    return m_newSheet && m_newSheet->isVisible() ? m_newSheet : nullptr;
}

ProjectNameSheet* LibraryWindow::renameProjectSheet() const
{
    return m_renameSheet && m_renameSheet->isVisible() ? m_renameSheet : nullptr;
}

SecureCameraConnectView* LibraryWindow::connectSheet() const
{
    return m_connectSheet && m_connectSheet->isVisible() ? m_connectSheet : nullptr;
}

QMessageBox* LibraryWindow::alertBox() const
{
    return m_alert->box();
}

// Each pane queues its own refreshes, so flushing the window's alone would leave them behind. The
// connect sheet is missing until its first use.
void LibraryWindow::flush()
{
    m_refresh->flush();
    m_sidebar->flush();
    m_takeList->flush();
    m_dashboard->flush();
    if (m_connectSheet)
        m_connectSheet->flush();
}

} // namespace orvo
