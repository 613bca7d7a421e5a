#pragma once

#include <QtGlobal>

#include <optional>

namespace orvo {

// A frame rate as the exact fraction that the container stores (e.g.
// 30000/1001), so that frame durations can be written without the rounding
// that the reported floating-point rate carries.
struct FrameRate {
    qint64 numerator = 0;
    qint64 denominator = 1;

    // The fraction in lowest terms; nothing unless both parts are positive.
    static std::optional<FrameRate> reduced(qint64 numerator, qint64 denominator);

    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

} // namespace orvo
