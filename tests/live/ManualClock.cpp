/*
 * Holds both times as millisecond counts in shared state that moves when a test calls advance().
 */
#include "ManualClock.h"

namespace orvo::test {

ManualClock::ManualClock(const QDateTime& start) : m_state(std::make_shared<State>())
{
    m_state->wallMs = start.toMSecsSinceEpoch();
    m_state->monotonicMs = 3'600'000;
}

Clock ManualClock::clock() const
{
    // The lambdas share ownership of the state, so a Clock handed out here follows later advances
    // and stays usable after the ManualClock is gone.
    const std::shared_ptr<State> state = m_state;
    return Clock{
        [state] { return QDateTime::fromMSecsSinceEpoch(state->wallMs.load(), Qt::UTC); },
        [state] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(state->monotonicMs.load())); },
    };
}

QDateTime ManualClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_state->wallMs.load(), Qt::UTC);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    m_state->wallMs += step.count();
    m_state->monotonicMs += step.count();
}

} // namespace orvo::test
