#pragma once

#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QAbstractButton>

namespace orvo {

// A button drawn as a card: a symbol image, a bold title over a dimmed
// detail line and, optionally, a trailing symbol. The connect sheet's device
// rows (a filled rounded card) and camera tiles (a bordered button) are made
// of it. A disabled card is drawn faded.
class CardButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        int margin;
        int spacing;
        int symbolSize;
        ui::TextStyle titleStyle;
        bool titleBold;
        ui::TextStyle detailStyle;
        double cornerRadius;
        bool bordered; // a button bezel; otherwise a plain filled card
    };

    CardButton(const Look& look, QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName, const ui::Tone& tone);
    void setTexts(const QString& title, const QString& detail);
    // Empty: no trailing symbol.
    void setTrailingSymbol(const QString& symbolName, const ui::Tone& tone);
    // Fill of a card that is not bordered.
    void setFill(const ui::Tone& tone, double opacity);

    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    QString symbolName() const { return m_symbol; }
    QString trailingSymbolName() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_symbol;
    ui::Tone m_symbolTone = ui::Tone::primary();
    QString m_title;
    QString m_detail;
    QString m_trailing;
    ui::Tone m_trailingTone = ui::Tone::primary();
    ui::Tone m_fill = ui::Tone::secondary();
    double m_fillOpacity = 0.06;
};

} // namespace orvo
