/*
 * Stacks two panels by hand, without a layout. On each resize the new size and measures() go to
 * director::splitStudioColumn, which decides the heights, and the result is applied as child
 * geometry. The minimum size draws on the same measures, so the split and the room asked of the
 * parent rest on one set of numbers.
 */
#include "director/widgets/StudioColumn.h"

#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/StudioPanel.h"

#include <QResizeEvent>

namespace orvo {

const director::StudioColumnMeasures& StudioColumn::measures()
{
    // Built on the first call and then shared, so StudioPanel::measures, a static of another
    // source file, is not read during this file's own static initialisation.
    static const director::StudioColumnMeasures column = [] {
        const StudioPanel::Measures& panel = StudioPanel::measures;
        director::StudioColumnMeasures m{};
        // Header, the 1-high divider under it, and the content's insets.
        m.panelChromeHeight = panel.headerHeight + 1 + 2 * panel.contentInset;
        m.panelSideInset = panel.contentInset;
        m.wallInset = CameraWall::slotInset;
        m.slotSpacing = CameraWall::slotSpacing;
        m.slotCount = CameraWall::slotCount;
        m.tileBarHeight = static_cast<int>(DirectorCameraTile::statusBarHeight);
        m.panelSpacing = 12;
        // Chrome, the wall's inset above and below, and one tile at its smallest height.
        m.multiviewMinimumHeight = m.panelChromeHeight + 2 * m.wallInset + DirectorCameraTile::smallestSize().height();
        m.switcherMinimumHeight = 300;
        return m;
    }();
    return column;
}

StudioColumn::StudioColumn(StudioPanel* multiview, StudioPanel* switcher, QWidget* parent)
    : QWidget(parent), m_multiview(multiview), m_switcher(switcher)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // As children, the panels use the column's coordinates and are deleted with it.
    m_multiview->setParent(this);
    m_switcher->setParent(this);
}

QSize StudioColumn::sizeHint() const
{
    return minimumSizeHint();
}

QSize StudioColumn::minimumSizeHint() const
{
    const director::StudioColumnMeasures& m = measures();
    const int width = std::max(m_multiview->minimumSizeHint().width(), m_switcher->minimumSizeHint().width());
    return QSize(width, m.multiviewMinimumHeight + m.panelSpacing + m.switcherMinimumHeight);
}

void StudioColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    const director::StudioColumnSplit split = director::splitStudioColumn(size.width(), size.height(), measures());
    m_multiview->setGeometry(0, 0, size.width(), split.multiviewHeight);
    m_switcher->setGeometry(0, split.switcherTop, size.width(), split.switcherHeight);
}

} // namespace orvo
