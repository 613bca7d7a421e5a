/*
 * Lists the projects that match the search text, with a count above and buttons for project
 * actions below. Typing goes to the window state and picking a row goes to the store; both answer
 * with change signals that request a refresh, and refresh() brings the widgets in line with them.
 * Because refresh() writes to the same widgets the user edits, it blocks their signals, so its own
 * writes are not taken for user input.
 */
#include "app/widgets/library/ProjectSidebar.h"

#include "app/LibraryActions.h"
#include "app/LibraryWindowState.h"
#include "app/ProjectSidebarModel.h"
#include "app/widgets/CoalescedRefresh.h"
#include "app/widgets/Divider.h"
#include "app/widgets/ViewToneColor.h"
#include "app/widgets/library/ListRowDelegate.h"
#include "model/Text.h"
#include "store/AppStore.h"
#include "ui/DisplayText.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvo {

namespace {

const ListRowDelegate::Measures projectRowMeasures{
    .iconSpacing = 9,
    .lineSpacing = 2,
    .verticalPadding = 3,
    .iconSize = 17,
    .titleStyle = ui::TextStyle::callout,
    .detailStyle = ui::TextStyle::caption2,
};

// Reads the rows back from the list items, so that no second copy has to be kept in step with
// them. It must cover every field refresh() stores in a row: one left out would make the
// comparison there fail each time it is not at its default, and the list would be rebuilt on every
// refresh.
QList<ProjectRow> rowsShown(const QListWidget& list)
{
    QList<ProjectRow> rows;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        rows.append(ProjectRow{
            .id = item->data(ListRowDelegate::idRole).toString(),
            .name = item->text(),
            .detail = item->data(ListRowDelegate::detailRole).toString(),
            .symbol = item->data(ListRowDelegate::symbolRole).toString(),
            .tone = static_cast<ViewTone>(item->data(ListRowDelegate::toneRole).toInt()),
        });
    }
    return rows;
}

} // namespace

ProjectSidebar::ProjectSidebar(
    AppStore& store, LibraryWindowState& state, std::function<void()> openDirector, QWidget* parent)
    : QWidget(parent), m_store(store), m_state(state), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    const QFont title2 = ui::textFont(ui::TextStyle::title2, true);
    // The symbol is sized from the title's font, 5 pixels larger. QFont::pixelSize() returns -1
    // for a font set in points, so this depends on textFont giving a size in pixels.
    titleRow->addWidget(
        new ui::SymbolImage(QStringLiteral("film.stack.fill"), title2.pixelSize() + 5, ui::Tone::green()), 0,
        Qt::AlignVCenter);
    auto* titleLines = new QVBoxLayout;
    titleLines->setSpacing(0);
    titleLines->addWidget(new ui::TextLabel(QStringLiteral("Library"), title2));
    m_count = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    titleLines->addWidget(m_count);
    titleRow->addLayout(titleLines);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search projects"));
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search);
    column->addLayout(header);
    column->addWidget(new Divider);

    auto* section = new ui::TextLabel(
        QStringLiteral("PROJECTS"), ui::textFont(ui::TextStyle::caption, true), ui::Tone::secondary());
    section->setContentsMargins(14, 10, 14, 4);
    column->addWidget(section);
    m_list = new QListWidget;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new ListRowDelegate(projectRowMeasures, m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With neither the list nor its viewport filling a background, the sidebar's own shows through
    // behind the rows.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->setSpacing(8);
    auto* edits = new QHBoxLayout;
    m_new = new ui::SymbolButton(QStringLiteral("New"), QStringLiteral("plus"));
    m_rename = new ui::SymbolButton(QStringLiteral("Rename"), QStringLiteral("pencil"));
    // Both buttons may expand, so they share the full width of the footer.
    for (ui::SymbolButton* button : {m_new, m_rename}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        edits->addWidget(button);
    }
    footer->addLayout(edits);
    auto* links = new QHBoxLayout;
    m_connect = new ui::SymbolButton(QStringLiteral("Connect"), QStringLiteral("dot.radiowaves.left.and.right"));
    m_connect->setToolTip(QStringLiteral("Connect to a phone media catalog"));
    m_director = new ui::SymbolButton(QStringLiteral("Director"), QStringLiteral("video.fill"));
    m_director->setProminent(libraryAccentColor());
    links->addWidget(m_connect);
    links->addStretch(1);
    links->addWidget(m_director);
    footer->addLayout(links);
    column->addLayout(footer);

    // textEdited is sent for the user's typing but not for setText(), so a search text written by
    // refresh() does not come back as an edit.
    connect(m_search, &QLineEdit::textEdited, &m_state, &LibraryWindowState::setProjectSearch);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ProjectSidebar::userSelectionChanged);
    connect(m_new, &QPushButton::clicked, &m_state, &LibraryWindowState::openNewProject);
    connect(m_rename, &QPushButton::clicked, this, [this] { m_state.openRenameProject(m_store); });
    connect(m_connect, &QPushButton::clicked, &m_state, &LibraryWindowState::openCatalog);
    connect(m_director, &QPushButton::clicked, this, [open = std::move(openDirector)] {
        if (open)
            open();
    });

    for (auto signal : {&AppStore::libraryChanged, &AppStore::selectedProjectIDChanged})
        connect(&m_store, signal, m_refresh, &CoalescedRefresh::request);
    connect(&m_state, &LibraryWindowState::projectSearchChanged, m_refresh, &CoalescedRefresh::request);
    // Called directly so that the list is filled as soon as the sidebar exists, without waiting
    // for a requested refresh.
    refresh();
}

QLabel* ProjectSidebar::countLabel() const
{
    return m_count;
}

void ProjectSidebar::flush()
{
    m_refresh->flush();
}

void ProjectSidebar::refresh()
{
    m_count->setText(projectCountText(m_store.library()));
    // Setting the text moves the cursor to the end, so the field is left alone while it already
    // matches, which is the usual case while the user types.
    if (m_search->text() != m_state.projectSearch()) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_state.projectSearch());
    }

    QList<ProjectRow> rows;
    QStringList names;
    for (const ORVOProject& project : filteredProjects(m_store.library().projects, m_state.projectSearch())) {
        ProjectRow row = projectRow(project);
        // Keeps the name as projectRow gave it, before it is cut to one line, for the tooltip. The
        // two lists grow together, so names[i] belongs to rows[i].
        names.append(row.name);
        // A row is one line: it holds the name as it shows it.
        row.name = ui::oneLine(row.name);
        rows.append(row);
    }

    // The list is rebuilt and re-selected with its signals blocked: only a
    // user's pick writes the store's selection.
    const QSignalBlocker blocker(m_list);
    // Most refreshes can leave the items in place, for example when only the selected project
    // changed. The comparison includes order, so the same projects in another order do rebuild the
    // list.
    if (rows != rowsShown(*m_list)) {
        // Read before clear(), which removes the rows the position refers to.
        const int scroll = m_list->verticalScrollBar()->value();
        m_list->clear();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const ProjectRow& row = rows[i];
            // Passing the list to the constructor appends the item and gives the list ownership;
            // clear() later deletes it.
            auto* item = new QListWidgetItem(row.name, m_list);
            item->setData(ListRowDelegate::idRole, row.id);
            item->setData(ListRowDelegate::detailRole, row.detail);
            item->setData(ListRowDelegate::symbolRole, row.symbol);
            item->setData(ListRowDelegate::toneRole, int(row.tone));
            item->setToolTip(ui::plainToolTip(names[i]));
        }
        m_list->verticalScrollBar()->setValue(scroll);
    }
    const std::optional<QString>& selected = m_store.selectedProjectID();
    // Clearing first leaves no row selected when the store has no selection or the search hides
    // the selected project. The store keeps its selection in that case, and the row is selected
    // again once the search shows it.
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (selected && text::textEquals(item->data(ListRowDelegate::idRole).toString(), *selected)) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            break;
        }
    }

    // Worked out from the store alone, so the search text and the rows on show have no part in it.
    m_rename->setEnabled(libraryActionState(LibraryActionInputs::of(m_store)).rename);
}

void ProjectSidebar::userSelectionChanged()
{
    const QList<QListWidgetItem*> picked = m_list->selectedItems();
    // Deselecting the row is not passed on, so the store keeps its project, and the next refresh
    // selects that row again if it is listed.
    if (picked.isEmpty())
        return;
    m_store.setSelectedProjectID(picked.first()->data(ListRowDelegate::idRole).toString());
}

} // namespace orvo
