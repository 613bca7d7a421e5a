#pragma once

#include <QWidget>

namespace orvo {

class DirectorWindowState;
struct ProductionBarModel;

namespace ui {
class SymbolImage;
class TextLabel;
} // namespace ui

// The one-line status strip under the header: network state, project and
// take, preview policy and the number of phone catalogs found.
class ProductionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 34;

    explicit ProductionBar(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();
    ProductionBarModel model() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DirectorWindowState& m_state;
    ui::SymbolImage* m_dot;
    ui::TextLabel* m_network;
    ui::TextLabel* m_project;
    ui::TextLabel* m_take;
    ui::TextLabel* m_policy;
    ui::TextLabel* m_audioNote;
    ui::TextLabel* m_catalogs;
};

} // namespace orvo
