/*
 * Lays out a label and a value side by side, the label cut to its column and the value free to
 * wrap, and lets both texts be replaced later.
 */
#include "director/widgets/PreviewStatusRow.h"

#include "ui/LineLimitedLabel.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>

namespace orvo {

PreviewStatusRow::PreviewStatusRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
{
    const QFont caption = ui::textFont(ui::TextStyle::caption);
    m_label = new ui::TextLabel(label, caption, ui::Tone::secondary(), this);
    // With a fixed 56 and a spacing of 8, the value starts at 64 whatever the label says; a row
    // 240 wide leaves it 176.
    m_label->setFixedWidth(labelWidth);
    m_label->setElideMode(Qt::ElideRight);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value = new ui::LineLimitedLabel(value, caption, ui::Tone::primary(), maximumValueLines, Qt::AlignRight, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Same font, both at the top: the first lines share their baseline.
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The value may take one line or two depending on the width, so the row's height has to follow
    // its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PreviewStatusRow::setLabel(const QString& label)
{
    m_label->setText(label);
}

void PreviewStatusRow::setValue(const QString& value)
{
    m_value->setText(value);
}

} // namespace orvo
