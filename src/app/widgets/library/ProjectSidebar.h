#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace orvo {

class AppStore;
class CoalescedRefresh;
class LibraryWindowState;

namespace ui {
class SymbolButton;
class TextLabel;
} // namespace ui

// The library window's first column: the library header with the project
// count and the search field, the project list and the buttons below it.
// The list shows the store's selection and writes it only when the user
// picks a row; a search that hides the selected row leaves it selected.
class ProjectSidebar : public QWidget {
    Q_OBJECT

public:
    ProjectSidebar(
        AppStore& store, LibraryWindowState& state, std::function<void()> openDirector, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* projectList() const { return m_list; }
    QLabel* countLabel() const;
    ui::SymbolButton* newButton() const { return m_new; }
    ui::SymbolButton* renameButton() const { return m_rename; }
    ui::SymbolButton* connectButton() const { return m_connect; }
    ui::SymbolButton* directorButton() const { return m_director; }

    // Applies pending store changes now.
    void flush();

private:
    void refresh();
    void userSelectionChanged();

    AppStore& m_store;
    LibraryWindowState& m_state;
    CoalescedRefresh* m_refresh;
    ui::TextLabel* m_count;
    QLineEdit* m_search;
    QListWidget* m_list;
    ui::SymbolButton* m_new;
    ui::SymbolButton* m_rename;
    ui::SymbolButton* m_connect;
    ui::SymbolButton* m_director;
};

} // namespace orvo
