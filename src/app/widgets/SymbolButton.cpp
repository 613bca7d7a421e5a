#include "app/widgets/SymbolButton.h"

#include "ui/Icons.h"

#include <QEvent>

namespace orvo {

SymbolButton::SymbolButton(const QString& text, const QString& symbolName, QWidget* parent, const ui::Tone& tone)
    : QPushButton(text, parent), m_symbolName(symbolName), m_tone(tone)
{
    applyLook();
}

void SymbolButton::setProminent(const QColor& accent)
{
    m_accent = accent;
    applyLook();
}

void SymbolButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

void SymbolButton::applyLook()
{
    if (m_applying)
        return;
    m_applying = true;
    if (m_accent) {
        QPalette own = palette();
        own.setColor(QPalette::Button, *m_accent);
        own.setColor(QPalette::ButtonText, Qt::white);
        setPalette(own);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setIcon(m_symbolName.isEmpty() ? QIcon() : ui::Icons::icon(m_symbolName, Qt::white));
    } else {
        setIcon(m_symbolName.isEmpty() ? QIcon() : ui::Icons::icon(m_symbolName, m_tone.resolve(palette())));
    }
    m_applying = false;
}

} // namespace orvo
