#pragma once

#include "ui/Tone.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace orvo::ui {

class SymbolImage;
class TextLabel;

// A label made of a symbol image followed by a text, both in one font size
// and tone. A wrapping label keeps the image beside the first line.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbolName, const QString& text, const QFont& font, const Tone& tone, bool wraps = false,
        QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName);
    void setText(const QString& text);
    void setTone(const Tone& tone);

    QString symbolName() const;
    QString text() const;
    Tone tone() const;
    const TextLabel& textLabel() const { return *m_text; }

private:
    SymbolImage* m_image;
    TextLabel* m_text;
};

} // namespace orvo::ui
