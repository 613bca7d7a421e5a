#include "export/ExportLogging.h"

namespace orvo {

// Debug lines are off unless asked for (QT_LOGGING_RULES="orvo.*.debug=true").
Q_LOGGING_CATEGORY(lcExport, "orvo.export", QtInfoMsg)

} // namespace orvo
