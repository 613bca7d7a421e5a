/*
 * Brings a stored rate to lowest terms, so 60000/2002 becomes 30000/1001 and equal rates compare
 * equal member by member.
 */
#include "export/FrameRate.h"

#include <numeric>

namespace orvo {

std::optional<FrameRate> FrameRate::reduced(qint64 numerator, qint64 denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return std::nullopt;
    const qint64 divisor = std::gcd(numerator, denominator);
    return FrameRate{numerator / divisor, denominator / divisor};
}

} // namespace orvo
