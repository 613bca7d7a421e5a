#pragma once

#include <QString>
#include <QWidget>

namespace orvo::ui {

class SymbolImage;
class TextLabel;

// A metric tile: the bold secondary caption title with the icon, always
// green, at the far end; below it the value in bold title 2 type. Spacing 10,
// inset 14, full width offered, on the regular material with corner radius 12
// and no outline.
class MetricCard : public QWidget {
    Q_OBJECT
public:
    MetricCard(const QString& title, const QString& value, const QString& icon, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setValue(const QString& value);
    void setIcon(const QString& icon);

    QString title() const;
    QString value() const;
    const SymbolImage& icon() const { return *m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* m_title;
    TextLabel* m_value;
    SymbolImage* m_icon;
};

} // namespace orvo::ui
