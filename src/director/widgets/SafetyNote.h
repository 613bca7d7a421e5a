#pragma once

#include <QString>
#include <QWidget>

namespace orvo {

namespace ui {
class SymbolLabel;
}

// A note in an inspector: the symbol and the text in secondary caption type,
// wrapping, inset by 10, across the full width, on the secondary colour at
// 7 % in a rounded rectangle of radius 9.
class SafetyNote : public QWidget {
    Q_OBJECT
public:
    SafetyNote(const QString& icon, const QString& text, QWidget* parent = nullptr);

    const ui::SymbolLabel& label() const { return *m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::SymbolLabel* m_label;
};

} // namespace orvo
