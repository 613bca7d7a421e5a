/*
 * Shortens the current text to the style's edit field and hands the result to the style, so the
 * closed face is still drawn natively.
 */
#include "ui/ElidingComboBox.h"

#include "ui/DisplayText.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace orvo::ui {

namespace {

// Room left for a minimum-size face: a few letters and the ellipsis.
constexpr int minimumLetters = 6;

} // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent)
{
    // Under this policy the size hint comes from the minimum length set below, so a long item
    // cannot widen the box.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(minimumLetters);
}

QString ElidingComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(oneLine(option.currentText), Qt::ElideRight, field.width());
}

void ElidingComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only this local option is changed; the combo box keeps its full current text.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace orvo::ui
