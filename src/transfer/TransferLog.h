#pragma once

#include <QLoggingCategory>

namespace orvo {

// "orvo.transfer": warnings for requests that fail unexpectedly, debug lines
// (off unless enabled, e.g. QT_LOGGING_RULES="orvo.transfer.debug=true")
// for each exchange with a phone. Never a bearer token, session id or
// pairing code, and only the path of a URL.
Q_DECLARE_LOGGING_CATEGORY(transferLog)

} // namespace orvo
