#pragma once

#include <QString>

namespace orvo {

// Whether a Director take has been prepared in this window.
enum class DirectorPlanState { idle, planned };

// "IDLE" and "READY".
QString rawValue(DirectorPlanState state);

} // namespace orvo
