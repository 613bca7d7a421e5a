#include "model/LiveCamera.h"

namespace orvo {

namespace {
double secondsSince(const QDateTime& lastSeen, const QDateTime& now)
{
    return static_cast<double>(lastSeen.msecsTo(now)) / 1000.0;
}
} // namespace

bool LiveCamera::isOnline(const QDateTime& now) const
{
    return secondsSince(lastSeen, now) < offlineAfter;
}

bool LiveCamera::isExpired(const QDateTime& now) const
{
    return secondsSince(lastSeen, now) >= forgetAfter;
}

} // namespace orvo
