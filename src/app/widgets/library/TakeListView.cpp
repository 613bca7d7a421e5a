/*
 * Shows the selected project's takes under a header, or an empty page when no project is selected.
 * Store signals go to a coalesced refresh, which compares the wanted rows with those in the list,
 * rebuilds them if they differ and then marks the store's selected take. A row picked by the user
 * goes the other way, through userSelectionChanged() into the store. The list items are the sole
 * record of what is shown, so each value a row needs lives in an item role.
 */
#include "app/widgets/library/TakeListView.h"

#include "app/TakeListModel.h"
#include "app/TakeSelectionFollower.h"
#include "app/widgets/CoalescedRefresh.h"
#include "app/widgets/Divider.h"
#include "app/widgets/library/ListRowDelegate.h"
#include "model/Text.h"
#include "store/AppStore.h"
#include "ui/DisplayText.h"
#include "ui/ElidingText.h"
#include "ui/EmptyStateView.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvo {

namespace {

const ListRowDelegate::Measures takeRowMeasures{
    .iconSpacing = 9,
    .lineSpacing = 3,
    .verticalPadding = 4,
    .iconSize = 17,
    .titleStyle = ui::TextStyle::callout,
    .detailStyle = ui::TextStyle::caption2,
};

// One list row as a value, so that wanted and shown rows can be compared whole. The comparison
// covers every field of TakeRow: a field added there has to be written to an item role in
// refresh() and read back in rowsShown(), or the lists differ each time and are rebuilt.
struct ShownRow {
    TakeRow row;
    bool placeholder = false;
    friend bool operator==(const ShownRow&, const ShownRow&) = default;
};

// Reads the rows back from the item roles that refresh() wrote, in list order. The id comes from
// its role and not from the item's text, which is shortened to one line.
QList<ShownRow> rowsShown(const QListWidget& list)
{
    QList<ShownRow> rows;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        rows.append(ShownRow{
            TakeRow{
                .id = item->data(ListRowDelegate::idRole).toString(),
                .detail = item->data(ListRowDelegate::detailRole).toString(),
                .symbol = item->data(ListRowDelegate::symbolRole).toString(),
                .tone = static_cast<ViewTone>(item->data(ListRowDelegate::toneRole).toInt()),
            },
            item->data(ListRowDelegate::placeholderRole).toBool(),
        });
    }
    return rows;
}

} // namespace

TakeListView::TakeListView(AppStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_follower(new TakeSelectionFollower(store, this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    outer->addWidget(m_pages);

    m_empty = new ui::EmptyStateView(QStringLiteral("No Project"), QStringLiteral("film.stack"),
        QStringLiteral("Create a project or connect to a phone catalog."));
    m_pages->addWidget(m_empty);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(2);
    m_title = ui::elidingLabel(QString(), ui::textFont(ui::TextStyle::headline));
    m_detail = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    header->addWidget(m_title);
    header->addWidget(m_detail);
    column->addLayout(header);
    column->addWidget(new Divider);
    m_list = new QListWidget;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new ListRowDelegate(takeRowMeasures, m_list));
    column->addWidget(m_list, 1);
    m_pages->addWidget(page);

    // Connected before the first refresh() below; the signal blocker in there keeps that first
    // fill from reaching the store.
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TakeListView::userSelectionChanged);
    for (auto signal :
        {&AppStore::libraryChanged, &AppStore::selectedProjectIDChanged, &AppStore::selectedTakeIDChanged})
        connect(&m_store, signal, m_refresh, &CoalescedRefresh::request);
    // Fills the view at once, since the store may already have a project selected and would send
    // no signal for it.
    refresh();
}

bool TakeListView::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

QString TakeListView::headerTitle() const
{
    return m_title->text();
}

QString TakeListView::headerDetail() const
{
    return m_detail->text();
}

void TakeListView::flush()
{
    m_refresh->flush();
}

void TakeListView::refresh()
{
    const std::optional<ORVOProject> project = m_store.selectedProject();
    if (!project) {
        m_pages->setCurrentWidget(m_empty);
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        return;
    }
    // Page 1 is the list page: the empty view was added first and has index 0.
    m_pages->setCurrentIndex(1);
    ui::setElidedText(*m_title, project->name);
    m_detail->setText(takeCountText(*project));

    QList<ShownRow> rows;
    for (const ORVOTake& take : project->takes) {
        TakeRow row = takeRow(take);
        // A row is one line of each: it holds the texts as it shows them.
        row.detail = ui::oneLine(row.detail);
        rows.append(ShownRow{row, false});
    }
    if (rows.isEmpty())
        rows.append(ShownRow{TakeRow{.id = noTakesText}, true});

    // Held to the end of the method, so it covers both the rebuild and the selection below.
    // Without it, setCurrentItem() would run userSelectionChanged() and write the selection back
    // to the store in the middle of a refresh. It silences the list widget's own signals, while
    // its model and selection model still update the view.
    const QSignalBlocker blocker(m_list);
    // Equal rows keep their items. When the user goes from the first take to the second, for
    // example, the rows are the same and just the highlight moves.
    if (rows != rowsShown(*m_list)) {
        // Clearing loses the scroll position, so it is kept here and put back once the new rows
        // exist.
        const int scroll = m_list->verticalScrollBar()->value();
        m_list->clear();
        for (const ShownRow& shown : rows) {
            auto* item = new QListWidgetItem(ui::oneLine(shown.row.id), m_list);
            if (shown.placeholder) {
                // Stands for no take: it can be neither chosen nor focused.
                item->setFlags(Qt::NoItemFlags);
                item->setData(ListRowDelegate::placeholderRole, true);
                continue;
            }
            // The full id is kept beside the one-line text, because matching the selection and
            // writing it to the store both need the exact id.
            item->setData(ListRowDelegate::idRole, shown.row.id);
            item->setData(ListRowDelegate::detailRole, shown.row.detail);
            item->setData(ListRowDelegate::symbolRole, shown.row.symbol);
            item->setData(ListRowDelegate::toneRole, int(shown.row.tone));
            item->setToolTip(ui::plainToolTip(shown.row.id));
        }
        m_list->verticalScrollBar()->setValue(scroll);
    }
    const std::optional<QString>& selected = m_store.selectedTakeID();
    // Cleared first, so that no row stays marked when the store has no selected take or one that
    // is not in this list.
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (selected && !item->data(ListRowDelegate::placeholderRole).toBool()
            && text::textEquals(item->data(ListRowDelegate::idRole).toString(), *selected)) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            break;
        }
    }
}

void TakeListView::userSelectionChanged()
{
    const QList<QListWidgetItem*> picked = m_list->selectedItems();
    // Nothing is picked once a row is deselected; the store then keeps its take. The placeholder
    // cannot get here either, as it has no item flags, so the first picked item has an id.
    if (picked.isEmpty())
        return;
    m_store.setSelectedTakeID(picked.first()->data(ListRowDelegate::idRole).toString());
}

} // namespace orvo
