#pragma once

#include <QObject>

class QWidget;

namespace orvo {

// The keyboard rules of one Director window, where Space means CUT and
// nothing else:
// - a click never leaves keyboard focus on a control: controls take focus by
//   Tab only, and a click anywhere but in a text field takes the focus away
//   from wherever it was;
// - Space never presses a focused control; it reaches the window's CUT
//   shortcut (which runs when enabled) and otherwise does nothing; a text
//   field still types it;
// - Return or Enter presses the focused button, or opens the focused picker.
// Watches the application's events, since a key goes to the focused control
// before any of its parents.
class DirectorKeyboard : public QObject {
    Q_OBJECT
public:
    explicit DirectorKeyboard(QWidget& window);

    // Whether `widget` takes typed text (and so its spaces and clicks).
    static bool takesText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inWindow(const QObject* object) const;
    void tabFocusOnly(QWidget* widget) const;

    QWidget& m_window;
};

} // namespace orvo
