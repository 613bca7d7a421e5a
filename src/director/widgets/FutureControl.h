#pragma once

#include <QString>
#include <QWidget>

namespace orvo {

namespace ui {
class SymbolImage;
class TextLabel;
} // namespace ui

// A locked row for a feature that is not available yet: the green symbol in
// a column 26 wide, the bold callout title over a secondary caption detail,
// and a tertiary lock at the far end. Nothing in it can be clicked.
class FutureControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconColumnWidth = 26;

    FutureControl(const QString& icon, const QString& title, const QString& detail, QWidget* parent = nullptr);

    const ui::SymbolImage& icon() const { return *m_icon; }
    const ui::SymbolImage& lock() const { return *m_lock; }
    const ui::TextLabel& titleLabel() const { return *m_title; }
    const ui::TextLabel& detailLabel() const { return *m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::SymbolImage* m_icon;
    ui::TextLabel* m_title;
    ui::TextLabel* m_detail;
    ui::SymbolImage* m_lock;
};

} // namespace orvo
