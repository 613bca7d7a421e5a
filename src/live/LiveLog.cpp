#include "live/LiveLog.h"

namespace orvo {

// Debug lines (each dropped datagram and why) are off unless asked for, e.g.
// QT_LOGGING_RULES="orvo.live.debug=true".
Q_LOGGING_CATEGORY(liveLog, "orvo.live", QtInfoMsg)

} // namespace orvo
