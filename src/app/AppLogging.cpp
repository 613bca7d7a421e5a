/*
 * Defines the lcApp category; debug messages stay off unless logging rules enable them.
 */
#include "app/AppLogging.h"

namespace orvo {

Q_LOGGING_CATEGORY(lcApp, "orvo.app", QtInfoMsg)

} // namespace orvo
