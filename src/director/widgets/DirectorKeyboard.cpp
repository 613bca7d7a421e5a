/*
 * Filters the events of the whole application and acts on those sent to widgets of one window.
 * Focus policies are narrowed once for existing controls and on Polish for later ones; clicks,
 * Space and Return are then handled as they arrive. Widgets that take text are exempt from each of
 * these rules.
 */
#include "director/widgets/DirectorKeyboard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace orvo {

namespace {

bool isSpace(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Space;
}

bool isReturn(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

// The window is also the QObject parent, so the filter goes away with it.
DirectorKeyboard::DirectorKeyboard(QWidget& window) : QObject(&window), m_window(window)
{
    qApp->installEventFilter(this);
    tabFocusOnly(&m_window);
    for (QWidget* child : m_window.findChildren<QWidget*>())
        tabFocusOnly(child);
}

bool DirectorKeyboard::takesText(const QWidget* widget)
{
    // Only the type counts, so a read-only field is treated as a text field too. A null widget
    // gives false.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

bool DirectorKeyboard::inWindow(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // Dialogs and popups are windows of their own, so their events pass untouched.
    return widget && widget->window() == &m_window;
}

void DirectorKeyboard::tabFocusOnly(QWidget* widget) const
{
    if (takesText(widget))
        return;
    // StrongFocus and WheelFocus both include ClickFocus and become TabFocus; NoFocus stays as it
    // is.
    if (widget->focusPolicy() & Qt::ClickFocus)
        widget->setFocusPolicy(Qt::TabFocus);
}

bool DirectorKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // Controls made after the window (audio strips, say) too.
        if (inWindow(watched))
            tabFocusOnly(static_cast<QWidget*>(watched));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (inWindow(watched) && !takesText(static_cast<QWidget*>(watched))) {
            // The press itself is not consumed, so the control under the pointer still reacts to
            // it.
            if (QWidget* focused = m_window.focusWidget())
                focused->clearFocus();
        }
        break;
    // Stopping the event here without accepting it keeps the control from claiming the key, so Qt
    // goes on to try the shortcuts.
    case QEvent::ShortcutOverride:
        // Nothing but a text field may keep Space from the CUT shortcut.
        if (isSpace(*static_cast<QKeyEvent*>(event)) && inWindow(watched) && !takesText(static_cast<QWidget*>(watched)))
            return true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!inWindow(watched))
            break;
        auto* widget = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (takesText(widget))
            break;
        // Here only when the shortcut did not take it: CUT is disabled (or
        // Space came with modifiers). Either way no control sees it.
        if (isSpace(*key))
            return true;
        if (isReturn(*key)) {
            // Only the first press acts. Repeats and the release are swallowed for buttons and
            // pickers, so holding Return clicks once.
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
                if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isEnabled())
                    button->click();
                else if (auto* picker = qobject_cast<QComboBox*>(widget); picker && picker->isEnabled())
                    picker->showPopup();
                else
                    break;
            } else if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)) {
                break;
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvo
