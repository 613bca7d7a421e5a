/*
 * Supplies the live link's default configuration, taken entirely from the member initializers.
 */
#include "live/LiveLinkConfig.h"

namespace orvo {

LiveLinkConfig LiveLinkConfig::production()
{
    return LiveLinkConfig{};
}

} // namespace orvo
