/*
 * Paints a list row by hand from the item's roles and measures it with the same fonts and
 * spacings. The style draws just the row's background panel; symbol, title and detail are then
 * placed inside the inset area. paint() and sizeHint() share Measures and sideInset, so a change
 * to the layout in one must be matched in the other.
 */
#include "app/widgets/library/ListRowDelegate.h"

#include "app/widgets/ViewToneColor.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orvo {

namespace {

constexpr int sideInset = 8;

} // namespace

ListRowDelegate::ListRowDelegate(const Measures& measures, QObject* parent)
    : QStyledItemDelegate(parent), m_measures(measures)
{ }

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The text and icon are cleared in a copy, so the style is given only what it needs for the
    // row's background and state.
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    // An option may carry no widget; the application's style then stands in.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    const QFont titleFont = ui::textFont(m_measures.titleStyle, true);
    const QFont detailFont = ui::textFont(m_measures.detailStyle);
    const QRect area
        = option.rect.adjusted(sideInset, m_measures.verticalPadding, -sideInset, -m_measures.verticalPadding);

    // Both ways out of this function must restore the painter, since the view goes on to paint
    // other rows with it.
    painter->save();
    if (index.data(placeholderRole).toBool()) {
        // The row is disabled (it stands for no take) yet must read as text.
        QPalette active = palette;
        active.setCurrentColorGroup(QPalette::Active);
        painter->setFont(ui::textFont(m_measures.titleStyle));
        painter->setPen(ui::Tone::secondary().resolve(active));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const QString symbol = index.data(symbolRole).toString();
    const auto tone = static_cast<ViewTone>(index.data(toneRole).toInt());
    // Centred vertically: an area 37 high with a 17 pixel icon leaves (37 - 17) / 2 = 10 pixels
    // above it.
    const QRect iconRect(
        area.left(), area.top() + (area.height() - m_measures.iconSize) / 2, m_measures.iconSize, m_measures.iconSize);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(ui::Icons::font(m_measures.iconSize));
    painter->setPen(selected ? highlighted : uiTone(tone).resolve(palette));
    painter->drawText(iconRect, Qt::AlignCenter, ui::Icons::glyph(symbol));

    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const int textHeight = titleMetrics.height() + m_measures.lineSpacing + detailMetrics.height();
    // QRect::right() is the last pixel inside, hence the + 1. In a 200 pixel row starting at 0,
    // with icon size 17 and spacing 9, the icon covers 8 to 24, the text starts at 34 and gets 191
    // + 1 - 34 = 158 pixels. A very narrow row gives width 0, not a negative one.
    const int left = iconRect.right() + 1 + m_measures.iconSpacing;
    const int width = std::max(0, area.right() + 1 - left);
    const int top = area.top() + (area.height() - textHeight) / 2;

    painter->setFont(titleFont);
    painter->setPen(selected ? highlighted : ui::Tone::primary().resolve(palette));
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width);
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);

    painter->setFont(detailFont);
    QColor detailColor = selected ? highlighted : ui::Tone::secondary().resolve(palette);
    // On a selected row both lines have the same colour, so slight transparency keeps the detail
    // dimmer than the title.
    if (selected)
        detailColor.setAlphaF(0.8f);
    painter->setPen(detailColor);
    const QString detail = detailMetrics.elidedText(index.data(detailRole).toString(), Qt::ElideRight, width);
    painter->drawText(QRect(left, top + titleMetrics.height() + m_measures.lineSpacing, width, detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter->restore();
}

// With a title 16 high, a detail 13 high, line spacing 2 and padding 3, the text needs 31 and the
// row 31 + 6 + 6 = 43. A placeholder counts its title alone, but never less than the icon size.
// The width allows for about ten characters, as paint() shortens longer text.
QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QFontMetrics titleMetrics(ui::textFont(m_measures.titleStyle, true));
    const QFontMetrics detailMetrics(ui::textFont(m_measures.detailStyle));
    int height = titleMetrics.height() + m_measures.lineSpacing + detailMetrics.height();
    if (index.data(placeholderRole).toBool())
        height = titleMetrics.height();
    height = std::max(height, m_measures.iconSize);
    return QSize(2 * sideInset + m_measures.iconSize + m_measures.iconSpacing + titleMetrics.averageCharWidth() * 10,
        height + 2 * m_measures.verticalPadding + 6);
}

} // namespace orvo
