/*
 * Builds the image, title and detail column once in the constructor, sized by the measures a
 * subclass passes in. Afterwards the setters and getters go straight to the child widgets, which
 * hold the only copy of the texts and the symbol name.
 */
#include "ui/EmptyStateBase.h"

#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

namespace orvo::ui {

EmptyStateBase::EmptyStateBase(
    const Measures& measures, const QString& title, const QString& symbolName, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    // Expanding on both axes also makes contentAlignment in FramedPanel return no flag, so a panel
    // gives this widget its whole content area.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_image = new SymbolImage(symbolName, measures.imageSize, Tone::secondary(), this);
    m_title = new TextLabel(title, textFont(measures.titleStyle, measures.titleBold), Tone::primary(), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_detail = new TextLabel(detail, textFont(measures.detailStyle), Tone::secondary(), this);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(measures.inset, measures.inset, measures.inset, measures.inset);
    layout->setSpacing(measures.spacing);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // centred vertically.
    layout->addStretch(1);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addStretch(1);
}

void EmptyStateBase::setTitle(const QString& title)
{
    m_title->setText(title);
}

void EmptyStateBase::setSymbol(const QString& symbolName)
{
    m_image->setSymbol(symbolName);
}

void EmptyStateBase::setDetail(const QString& detail)
{
    m_detail->setText(detail);
}

QString EmptyStateBase::title() const
{
    return m_title->text();
}

QString EmptyStateBase::symbolName() const
{
    return m_image->symbolName();
}

QString EmptyStateBase::detail() const
{
    return m_detail->text();
}

} // namespace orvo::ui
