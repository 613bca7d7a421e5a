#pragma once

#include <QLoggingCategory>

namespace orvo {

// Diagnostics of the library store ("orvo.store").
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace orvo
