/*
 * Supplies a hand-driven time source for tests: the Clock it hands out reads a shared state behind
 * a mutex, and advancing changes that state for all holders at once.
 */
#pragma once

#include "model/Clock.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <mutex>

namespace orvo::previewtest {

// A clock that moves only when the test moves it; wall and monotonic time
// advance together. Safe to read from any thread.
class SteppedClock {
public:
    explicit SteppedClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC))
        : m_state(std::make_shared<State>())
    {
        m_state->wall = std::move(start);
        // Starting an hour in keeps a default time point distinct from the current time.
        m_state->monotonic = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    }

    Clock clock() const
    {
        // The lambdas hold the state itself, not this object, so a Clock stays usable after its
        // SteppedClock is gone.
        const auto state = m_state;
        return Clock{[state] {
                         const std::lock_guard lock(state->mutex);
                         return state->wall;
                     },
            [state] {
                const std::lock_guard lock(state->mutex);
                return state->monotonic;
            }};
    }

    void advance(std::chrono::milliseconds by)
    {
        // One lock covers both changes, so no reader sees a half-made step.
        const std::lock_guard lock(m_state->mutex);
        m_state->wall = m_state->wall.addMSecs(by.count());
        m_state->monotonic += by;
    }

    QDateTime wall() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->wall;
    }

private:
    struct State {
        std::mutex mutex;
        QDateTime wall;
        std::chrono::steady_clock::time_point monotonic;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orvo::previewtest
