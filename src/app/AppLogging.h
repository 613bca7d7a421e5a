#pragma once

#include <QLoggingCategory>

namespace orvo {

// "orvo.app": the library window and the application shell.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace orvo
