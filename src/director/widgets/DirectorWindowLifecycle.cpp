#include "director/widgets/DirectorWindowLifecycle.h"

#include "director/DirectorWindowState.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace orvo {

DirectorWindowLifecycle::DirectorWindowLifecycle(QWidget& window, DirectorWindowState& state)
    : QObject(&window), m_state(&state)
{
    window.installEventFilter(this);
}

DirectorWindowLifecycle::~DirectorWindowLifecycle()
{
    // The widget is going away.
    if (m_state)
        m_state->windowGone();
}

bool DirectorWindowLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    if (m_state && watched == parent()) {
        // The filter sees a close before the window's handler, which may
        // refuse it; only the hide that an accepted close causes, within the
        // same event, counts. The window system's own hides (minimising) are
        // spontaneous.
        switch (event->type()) {
        case QEvent::Show:
            m_closing = false;
            m_state->windowShown();
            break;
        case QEvent::Close:
            m_closing = true;
            QTimer::singleShot(0, this, [this] { m_closing = false; });
            break;
        case QEvent::Hide:
            if (m_closing && !event->spontaneous()) {
                m_closing = false;
                m_state->windowGone();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvo
