/*
 * Lays out a lock symbol, two lines of text and a push button once, and paints a tinted rounded
 * card behind them. The texts are held in the labels alone, so the getters read them back from
 * there, and the row does nothing itself when the button is pressed.
 */
#include "app/widgets/connect/SessionRow.h"

#include "ui/ElidingText.h"
#include "ui/Surfaces.h"
#include "ui/SymbolImage.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo {

SessionRow::SessionRow(const QString& deviceName, const QString& detail, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new ui::SymbolImage(QStringLiteral("lock.shield.fill"), 18, ui::Tone::green()), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_name = ui::elidingLabel(deviceName, ui::textFont(ui::TextStyle::headline));
    m_detail = new ui::TextLabel(detail, ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    lines->addWidget(m_name);
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);
    m_end = new QPushButton(QStringLiteral("End"));
    // A push button inside a dialog is auto-default unless told otherwise, and Return could then
    // press "End".
    m_end->setAutoDefault(false);
    row->addWidget(m_end, 0, Qt::AlignVCenter);
}

QString SessionRow::deviceName() const
{
    return m_name->text();
}

QString SessionRow::detail() const
{
    return m_detail->text();
}

void SessionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedSurface(painter, QRectF(rect()), 10, ui::Tone::green().resolve(palette(), 0.08));
}

} // namespace orvo
