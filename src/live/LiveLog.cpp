#include "live/LiveLog.h"

namespace orvo {

Q_LOGGING_CATEGORY(liveLog, "orvo.live")

} // namespace orvo
