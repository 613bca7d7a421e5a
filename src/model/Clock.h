#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

namespace orvo {

// Time sources for every time-dependent rule; tests inject their own.
struct Clock {
    std::function<QDateTime()> wall; // current date-time (UTC)
    std::function<std::chrono::steady_clock::time_point()> monotonic; // process uptime

    static Clock system();
    // A clock that stands still at `at` until the caller moves it.
    static Clock fixed(const QDateTime& at);
};

} // namespace orvo
