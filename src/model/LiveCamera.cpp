#include "model/LiveCamera.h"

namespace orvo {

namespace {
double secondsSince(const QDateTime& lastSeen, const QDateTime& now)
{
    return static_cast<double>(lastSeen.msecsTo(now)) / 1000.0;
}
} // namespace

// A null date measures as zero seconds away from any date, which would keep a
// camera that was never heard online forever; it counts as long gone instead.
bool LiveCamera::isOnline(const QDateTime& now) const
{
    return lastSeen.isValid() && secondsSince(lastSeen, now) < offlineAfter;
}

bool LiveCamera::isExpired(const QDateTime& now) const
{
    return !lastSeen.isValid() || secondsSince(lastSeen, now) >= forgetAfter;
}

} // namespace orvo
