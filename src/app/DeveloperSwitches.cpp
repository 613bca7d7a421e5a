/*
 * Starts from the production live link settings and replaces only the loopback permission; an
 * unset variable reads as empty and leaves it off.
 */
#include "app/DeveloperSwitches.h"

namespace orvo::developer {

bool allowsLoopbackCameras(const QProcessEnvironment& environment)
{
    return environment.value(allowLoopbackVariable) == QLatin1String("1");
}

LiveLinkConfig liveLinkConfig(const QProcessEnvironment& environment)
{
    LiveLinkConfig config = LiveLinkConfig::production();
    config.allowLoopbackSenders = allowsLoopbackCameras(environment);
    return config;
}

} // namespace orvo::developer
