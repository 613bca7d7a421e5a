#include "store/StoreLogging.h"

namespace orvo {

// Debug lines are off unless asked for (QT_LOGGING_RULES="orvo.*.debug=true").
Q_LOGGING_CATEGORY(lcStore, "orvo.store", QtInfoMsg)

} // namespace orvo
