/*
 * Stacks a title over a detail text for the inspectors, and builds the scroll area that can hold
 * their content.
 */
#include "director/widgets/InspectorHeading.h"

#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvo {

InspectorHeading::InspectorHeading(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_title = new ui::TextLabel(title, ui::textFont(ui::TextStyle::title3, true), ui::Tone::primary(), this);
    // A long title is cut to one line, while the detail below wraps and makes the heading taller
    // instead.
    m_title->setElideMode(Qt::ElideRight);
    m_detail = new ui::TextLabel(detail, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), this);
    m_detail->setWordWrap(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(m_title);
    stack->addWidget(m_detail);
}

void InspectorHeading::setTitle(const QString& title)
{
    m_title->setText(title);
}

void InspectorHeading::setDetail(const QString& detail)
{
    m_detail->setText(detail);
}

QScrollArea* makeInspectorScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // The content is resized with the viewport, which is why it can do without a horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches this property on for the widget it takes.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace orvo
