#include "export/ExportLogging.h"

namespace orvo {

Q_LOGGING_CATEGORY(lcExport, "orvo.export")

} // namespace orvo
