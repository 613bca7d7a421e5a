#pragma once

#include <QWidget>

class QListWidget;
class QStackedWidget;

namespace orvo {

class AppStore;
class CoalescedRefresh;
class TakeSelectionFollower;
namespace ui {
class EmptyStateView;
class TextLabel;
} // namespace ui

// The library window's middle column: the selected project's takes, one
// row each with the take's id, its camera count and frame rate and a mark
// when every clip is on this computer. The list shows the store's take
// selection and writes it only when the user picks a row. It moves the take
// selection when the selected project changes.
class TakeListView : public QWidget {
    Q_OBJECT

public:
    explicit TakeListView(AppStore& store, QWidget* parent = nullptr);

    QListWidget* takeList() const { return m_list; }
    ui::EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;
    QString headerTitle() const;
    QString headerDetail() const;

    // Applies pending store changes now.
    void flush();

private:
    void refresh();
    void userSelectionChanged();

    AppStore& m_store;
    TakeSelectionFollower* m_follower;
    CoalescedRefresh* m_refresh;
    QStackedWidget* m_pages;
    ui::EmptyStateView* m_empty;
    ui::TextLabel* m_title;
    ui::TextLabel* m_detail;
    QListWidget* m_list;
};

} // namespace orvo
