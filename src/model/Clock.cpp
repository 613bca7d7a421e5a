/*
 * Builds clocks from two callables: the system pair reads the time on each call, the fixed pair
 * returns captured values.
 */
#include "model/Clock.h"

namespace orvo {

Clock Clock::system()
{
    return Clock{[] { return QDateTime::currentDateTimeUtc(); }, [] { return std::chrono::steady_clock::now(); }};
}

Clock Clock::fixed(const QDateTime& at)
{
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    return Clock{[at] { return at; }, [start] { return start; }};
}

} // namespace orvo
