#pragma once

#include <QLoggingCategory>

namespace orvo {

// "orvo.live": the live camera link. Never logs a session id or a payload.
Q_DECLARE_LOGGING_CATEGORY(liveLog)

} // namespace orvo
