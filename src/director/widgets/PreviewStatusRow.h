#pragma once

#include <QString>
#include <QWidget>

namespace orvo {

namespace ui {
class LineLimitedLabel;
class TextLabel;
} // namespace ui

// One status row of the camera inspector, in caption type: the secondary
// label in a column 56 wide at the leading edge, the value in the remaining
// width at the trailing edge, wrapped onto at most two lines and cut there.
class PreviewStatusRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 56;
    static constexpr int maximumValueLines = 2;

    PreviewStatusRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    const ui::TextLabel& labelText() const { return *m_label; }
    const ui::LineLimitedLabel& valueText() const { return *m_value; }

private:
    ui::TextLabel* m_label;
    ui::LineLimitedLabel* m_value;
};

} // namespace orvo
