#pragma once

#include "model/Clock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <memory>

namespace orvo::test {

// A wall clock and a monotonic clock that stand still until the test moves
// them; both advance together. Safe to read from any thread.
class ManualClock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2027, 3, 1), QTime(10, 0), Qt::UTC));
    Clock clock() const;
    QDateTime now() const;
    void advance(std::chrono::milliseconds step);

private:
    struct State {
        std::atomic<qint64> wallMs;
        std::atomic<qint64> monotonicMs;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orvo::test
