#pragma once

#include <QObject>

#include <functional>

namespace orvo {

// Runs `refresh` once in the next turn of the event loop however many
// changes asked for it meanwhile, so that a burst of store signals redraws
// a view once.
class CoalescedRefresh : public QObject {
    Q_OBJECT

public:
    explicit CoalescedRefresh(std::function<void()> refresh, QObject* parent = nullptr);

    void request();
    // Runs a pending refresh now.
    void flush();

private:
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace orvo
