#pragma once

#include <QLoggingCategory>

namespace orvo {

// Diagnostics of the Resolve export engine ("orvo.export").
Q_DECLARE_LOGGING_CATEGORY(lcExport)

} // namespace orvo
