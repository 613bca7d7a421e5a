#include "live/LiveLinkConfig.h"

#include <QtGlobal>

namespace orvo {

LiveLinkConfig LiveLinkConfig::production()
{
    LiveLinkConfig config;
    config.allowLoopbackSenders = qEnvironmentVariable("ORVO_LIVE_ALLOW_LOOPBACK") == QLatin1String("1");
    return config;
}

} // namespace orvo
