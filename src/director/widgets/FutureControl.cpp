/*
 * Builds an inert row from an icon, two texts and a lock, and paints a rounded tint behind them;
 * no method changes its content after construction.
 */
#include "director/widgets/FutureControl.h"

#include "ui/Surfaces.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo {

FutureControl::FutureControl(const QString& icon, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    // Maximum makes the size hint the upper limit, so spare height in a column goes elsewhere.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Nothing here takes a click or the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    m_icon = new ui::SymbolImage(icon, ui::pixelSize(ui::TextStyle::title3) + 5, ui::Tone::green(), this);
    auto* iconColumn = new QWidget(this);
    // The fixed column makes the titles of stacked rows line up whatever the width of their
    // symbols.
    iconColumn->setFixedWidth(iconColumnWidth);
    auto* iconBox = new QHBoxLayout(iconColumn);
    iconBox->setContentsMargins(0, 0, 0, 0);
    iconBox->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title = new ui::TextLabel(title, ui::textFont(ui::TextStyle::callout, true), ui::Tone::primary(), this);
    m_detail = new ui::TextLabel(detail, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), this);
    m_detail->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);

    m_lock = new ui::SymbolImage(
        QStringLiteral("lock.fill"), ui::pixelSize(ui::TextStyle::caption) + 2, ui::Tone::tertiary(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(iconColumn, 0, Qt::AlignVCenter);
    // The texts take the spare width, which pushes the lock to the far edge.
    row->addLayout(texts, 1);
    row->addWidget(m_lock, 0, Qt::AlignVCenter);
}

void FutureControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Child widgets are painted after their parent, so the tint ends up behind the texts.
    ui::paintRoundedSurface(painter, QRectF(rect()), 9, ui::Tone::secondary().resolve(palette(), 0.07));
}

} // namespace orvo
