/*
 * Shows a vertical list of caller-supplied rows in one painted panel inside a scroll area. The
 * constructor nests a holder, the panel and its column layout once; setRows() then empties and
 * refills that column, putting a divider before each row but the first. Rows become children of
 * the panel, so pass fresh widgets: those of the current set are scheduled for deletion.
 */
#include "app/widgets/dashboard/InsetList.h"

#include "app/widgets/Divider.h"
#include "ui/Surfaces.h"
#include "ui/Tone.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo {

namespace {

// The rows' rounded backdrop.
class InsetBody : public QWidget {
public:
    explicit InsetBody(QWidget* parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(ui::isDark(palette()) ? 0.35f : 0.8f);
        ui::paintRoundedSurface(painter, QRectF(rect()), 8, fill, ui::outlineColor(palette()));
    }
};

} // namespace

InsetList::InsetList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new InsetBody(holder);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(4, 2, 4, 2);
    m_column->setSpacing(0);
    outer->addWidget(m_body);
    // Takes the spare height, so the panel of a short list ends below its last row instead of
    // filling the viewport.
    outer->addStretch(1);
    setWidget(holder);
    // setWidget() makes the widget paint its background; the panel shows through.
    holder->setAutoFillBackground(false);
}

QSize InsetList::minimumSizeHint() const
{
    const QSize own = QScrollArea::minimumSizeHint();
    // The scroll area's own hint does not look at its content, so the width is added up here from
    // holder, scroll bar and both frame edges.
    const int rows = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    return QSize(std::max(own.width(), rows), own.height());
}

void InsetList::setRows(const QList<QWidget*>& rows)
{
    for (QWidget* old : m_rows + m_separators) {
        m_column->removeWidget(old);
        // deleteLater() leaves the widget alive as a child of the panel, so it must be hidden now
        // or it could still be painted.
        old->hide();
        old->deleteLater();
    }
    m_rows = rows;
    m_separators.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* line = new Divider(m_body);
            m_separators.append(line);
            m_column->addWidget(line);
        }
        rows[i]->setParent(m_body);
        m_column->addWidget(rows[i]);
        rows[i]->show();
    }
    // Without rows, the layout margins alone would still show as a thin rounded strip.
    m_body->setVisible(!rows.isEmpty());
}

} // namespace orvo
