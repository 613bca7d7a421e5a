/*
 * Keeps a push button's icon, and once it is prominent its colours and bold font too, in step with
 * the palette. The constructor, setProminent and palette changes all lead to applyLook, which
 * works the look out afresh from the stored symbol, tone and accent.
 */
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
    // setPalette below sends a PaletteChange through changeEvent back to here; without this check
    // the call would recurse.
    if (m_applying)
        return;
    m_applying = true;
    if (m_accent) {
        QPalette own = palette();
        own.setColor(QPalette::Button, *m_accent);
        // This sets every colour group, so the disabled entries have to be written after it.
        own.setColor(QPalette::ButtonText, Qt::white);
        // Disabled, the fill fades into the window so that it reads as off.
        const QColor window = own.color(QPalette::Active, QPalette::Window);
        // Weights accent against window: a share of 0.35 with accent red 1.0 over window red 0.0
        // gives 0.35.
        const auto mix = [&](double share) {
            return QColor::fromRgbF(float(m_accent->redF() * share + window.redF() * (1 - share)),
                float(m_accent->greenF() * share + window.greenF() * (1 - share)),
                float(m_accent->blueF() * share + window.blueF() * (1 - share)));
        };
        own.setColor(QPalette::Disabled, QPalette::Button, mix(0.35));
        QColor faded = Qt::white;
        faded.setAlphaF(0.75f);
        own.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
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
