/*
 * Defines the logging category with info as its lowest level, so debug messages stay silent unless
 * logging rules enable them.
 */
#include "director/DirectorLogging.h"

namespace orvo {

Q_LOGGING_CATEGORY(lcDirector, "orvo.director", QtInfoMsg)

} // namespace orvo
