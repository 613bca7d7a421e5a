#pragma once

#include "ui/Tone.h"

#include <QString>
#include <QWidget>

namespace orvo::ui {

class SymbolImage;
class TextLabel;

// One checklist row: a green filled check mark or a secondary dashed circle,
// the label in body type, flexible space, then "Ready" or "Pending" in
// secondary caption type. The label never changes colour.
class ReadinessRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbolName;
        Tone symbolTone;
        QString stateText;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(bool ready);

    ReadinessRow(const QString& label, bool ready, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setReady(bool ready);

    QString label() const;
    bool isReady() const { return m_ready; }
    const SymbolImage& symbol() const { return *m_symbol; }
    const TextLabel& stateLabel() const { return *m_state; }

private:
    bool m_ready;
    SymbolImage* m_symbol;
    TextLabel* m_label;
    TextLabel* m_state;
};

} // namespace orvo::ui
