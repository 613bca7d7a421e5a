/*
 * Shows the session's edit decisions as a heading with a count above either an empty page or a
 * list. refresh() pulls new rows from the window state, compares them with the copy in m_rows and,
 * when they differ, writes their texts into list items under three custom roles. The delegate
 * paints from those roles, which are the only link between the two. Nothing here listens for state
 * changes: the list shows what the last refresh() read.
 */
#include "director/widgets/EditsInspector.h"

#include "director/DirectorWindowState.h"
#include "director/SessionInspectorModel.h"
#include "director/widgets/DirectorPainting.h"
#include "director/widgets/InspectorHeading.h"
#include "ui/CompactEmptyState.h"
#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvo {

namespace {

// Starts above Qt::UserRole, the first role Qt leaves to applications, so the values stay clear of
// those Qt itself reads.
enum Role { elapsedRole = Qt::UserRole + 1, kindRole, subjectRole };

// One line per decision: elapsed time, kind in a 40-wide column, subject.
class EditRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kindWidth = 40;
    static constexpr int spacing = 8;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height ignores the index because the list measures one row and uses that for the
        // rest. The 12 ends up split above and below the vertically centred text.
        return QSize(option.rect.width(), QFontMetrics(ui::textFont(ui::TextStyle::callout)).height() + 12);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // In an item 300 wide with an elapsed text 40 wide, the kind starts at 10 + 40 + 8 = 58
        // and the subject at 58 + 40 + 8 = 106, which leaves the subject 290 - 106 = 184.
        const QRectF row = QRectF(option.rect).adjusted(10, 0, -10, 0);
        const QPalette& palette = option.palette;
        QFont elapsed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        elapsed.setPixelSize(ui::pixelSize(ui::TextStyle::caption));
        const QString elapsedText = index.data(elapsedRole).toString();
        const double elapsedWidth = director::textWidth(elapsed, elapsedText);
        double x = row.left();
        director::paintFittedText(*painter, QRectF(x, row.top(), elapsedWidth, row.height()), elapsedText, elapsed,
            ui::Tone::secondary().resolve(palette), Qt::AlignLeft | Qt::AlignVCenter);
        x += elapsedWidth + spacing;
        director::paintFittedText(*painter, QRectF(x, row.top(), kindWidth, row.height()),
            index.data(kindRole).toString(), ui::textFont(ui::TextStyle::caption, true),
            ui::Tone::primary().resolve(palette), Qt::AlignLeft | Qt::AlignVCenter);
        x += kindWidth + spacing;
        // A narrow row can leave nothing for the subject; the clamp keeps its width from going
        // negative.
        director::paintFittedText(*painter, QRectF(x, row.top(), std::max(0.0, row.right() - x), row.height()),
            index.data(subjectRole).toString(), ui::textFont(ui::TextStyle::callout),
            ui::Tone::primary().resolve(palette), Qt::AlignLeft | Qt::AlignVCenter);
    }
};

} // namespace

EditsInspector::EditsInspector(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_heading = new InspectorHeading(QStringLiteral("Edit Decisions"), director::editDecisionsDetail(0), this);
    m_empty = new ui::CompactEmptyState(QStringLiteral("No edits yet"), QStringLiteral("timeline.selection"),
        QStringLiteral("Start a session, then CUT, FADE or add a marker."), this);
    m_list = new QListWidget(this);
    // A view does not own its delegate, so the list is made its parent to have it deleted.
    m_list->setItemDelegate(new EditRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);

    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_list);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_heading);
    column->addWidget(pages, 1);
    refresh();
}

bool EditsInspector::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

void EditsInspector::refresh()
{
    QList<EditDecisionRow> rows = director::editDecisionRows(m_state.timeline(), m_state.liveCameras(), m_state.now());
    m_heading->setDetail(director::editDecisionsDetail(rows.size()));
    m_pages->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    // Rows only ever arrive at the top, so the list keeps its items and
    // refreshes their texts.
    while (m_list->count() < m_rows.size())
        m_list->insertItem(0, new QListWidgetItem);
    // takeItem() hands the item over to the caller, hence the delete.
    while (m_list->count() > m_rows.size())
        delete m_list->takeItem(0);
    // The two loops leave one item per row, so item(i) is not null here. Each text is rewritten,
    // whether its row is new or has only moved down.
    for (int i = 0; i < m_rows.size(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const EditDecisionRow& row = m_rows.at(i);
        item->setData(elapsedRole, row.elapsed);
        item->setData(kindRole, row.kind);
        item->setData(subjectRole, row.subject);
    }
}

} // namespace orvo
