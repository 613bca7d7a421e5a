/*
 * Draws a wheel of eight fading spokes that a timer moves on by one every 100 ms, a full turn in
 * 0.8 s; the show and hide events start and stop that timer, so a hidden spinner asks for no
 * repaints.
 */
#include "app/widgets/connect/Spinner.h"

#include "ui/Tone.h"

#include <QPainter>
#include <QTimer>

namespace orvo {

namespace {

constexpr int spokes = 8;

} // namespace

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), m_size(size), m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

bool Spinner::isSpinning() const
{
    return m_timer->isActive();
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    // The pixel left free makes room for the round caps: at size 16 the pen is about 1.8 wide and
    // its cap reaches 0.9 past the end.
    const double outer = m_size / 2.0 - 1;
    const double inner = outer * 0.5;
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is darkest; older ones fade.
        const int age = (m_step - i + spokes) % spokes;
        // With m_step 2, spoke 2 has age 0 and factor 1.0, spoke 1 has age 1 and 0.89, and spoke 3
        // has age 7 and 0.23. Adding spokes keeps the remainder from going negative.
        QPen pen(ui::Tone::primary().resolve(palette(), 1.0 - age * 0.11), std::max(1.5, m_size / 9.0));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        // The rotation adds up in the painter, 45 degrees a pass, so the same upright line serves
        // for each spoke.
        painter.rotate(360.0 / spokes);
    }
}

} // namespace orvo
