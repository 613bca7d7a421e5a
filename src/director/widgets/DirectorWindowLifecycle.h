#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvo {

class DirectorWindowState;

// Ties a Director window's widget to its state: the first show runs the
// appearance actions (previews start), closing or destroying the widget the
// disappearance action (previews stop). Hiding does nothing: a minimised
// window keeps its previews. Installs itself as the widget's event filter
// and is owned by it.
class DirectorWindowLifecycle : public QObject {
    Q_OBJECT
public:
    DirectorWindowLifecycle(QWidget& window, DirectorWindowState& state);
    ~DirectorWindowLifecycle() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<DirectorWindowState> m_state;
    bool m_closing = false;
};

} // namespace orvo
