#pragma once

#include <QLoggingCategory>

namespace orvo {

// Diagnostics of the records and document layer ("orvo.model").
Q_DECLARE_LOGGING_CATEGORY(lcModel)

} // namespace orvo
