#pragma once

#include <QLoggingCategory>

namespace orvo {

// Diagnostics of the Director window ("orvo.director").
Q_DECLARE_LOGGING_CATEGORY(lcDirector)

} // namespace orvo
