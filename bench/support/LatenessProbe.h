#pragma once

// Measuring steps the window and preview benchmarks share.

#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace orvo::bench {

// CPU time (user and system) of RUSAGE_SELF or RUSAGE_THREAD, in seconds.
inline double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A precise 1 ms timer on the calling thread's event loop that records how
// late each tick comes: how long the thread was kept from its events.
class LatenessProbe {
public:
    explicit LatenessProbe(int expectedSeconds)
    {
        m_lateness.reserve(size_t(expectedSeconds) * 1100);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            m_lateness.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(now - m_last).count() - 1.0));
            m_last = now;
        });
    }

    void start()
    {
        m_last = std::chrono::steady_clock::now();
        m_timer.start(1);
    }

    void stop() { m_timer.stop(); }

    // The lateness in ms, taken after stop() so that sorting is not measured.
    struct Summary {
        size_t ticks = 0;
        double p50 = 0;
        double p99 = 0;
        double maximum = 0;
    };
    Summary summary() const
    {
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return {};
        const auto percentile
            = [&](size_t percent) { return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)]; };
        return {sorted.size(), percentile(50), percentile(99), sorted.back()};
    }

private:
    std::vector<double> m_lateness;
    std::chrono::steady_clock::time_point m_last;
    QTimer m_timer;
};

} // namespace orvo::bench
