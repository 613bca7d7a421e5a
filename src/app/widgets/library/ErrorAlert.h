#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMessageBox;
class QWidget;

namespace orvo {

class AppStore;

// The "Orvo" alert of one library window: shown while the store holds an
// error message, as plain text, above whichever sheet is open; a new failure
// replaces its text. Dismissing it in any way clears the store's message,
// which closes the alert of every other library window too.
class ErrorAlert : public QObject {
    Q_OBJECT

public:
    // `topSheet` names the open sheet the alert must cover, or null.
    ErrorAlert(AppStore& store, QWidget& window, std::function<QWidget*()> topSheet, QObject* parent = nullptr);

    // The alert while it is shown, else null.
    QMessageBox* box() const;

    // Brings the alert in line with the store's message and the open sheets;
    // while the window is hidden it only closes a shown alert.
    void sync();

private:
    void dismissed();
    void closeQuietly();

    AppStore& m_store;
    QWidget& m_window;
    std::function<QWidget*()> m_topSheet;
    QPointer<QMessageBox> m_box;
};

} // namespace orvo
