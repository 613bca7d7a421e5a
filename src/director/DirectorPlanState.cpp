/*
 * Gives the plan state its label; whatever is not planned reads "IDLE".
 */
#include "director/DirectorPlanState.h"

namespace orvo {

QString rawValue(DirectorPlanState state)
{
    return state == DirectorPlanState::planned ? QStringLiteral("READY") : QStringLiteral("IDLE");
}

} // namespace orvo
