#pragma once

#include "ui/Tone.h"

#include <QString>
#include <QWidget>

namespace orvo::ui {

// One symbol image: the icon font's glyph for a symbol name, drawn in a tone
// at a pixel size. It takes a square of that size.
class SymbolImage : public QWidget {
    Q_OBJECT
public:
    SymbolImage(const QString& symbolName, int pixelSize, const Tone& tone, QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName);
    void setTone(const Tone& tone);
    void setPixelSize(int pixelSize);

    QString symbolName() const { return m_symbolName; }
    Tone tone() const { return m_tone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    QString m_glyph;
    int m_pixelSize;
    Tone m_tone;
};

} // namespace orvo::ui
