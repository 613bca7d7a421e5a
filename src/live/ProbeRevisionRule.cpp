/*
 * Compares two UDP revisions; equal ones count as heard before the probe: 7 against 7 gives
 * withoutPermissions, 8 against 7 drop.
 */
#include "live/ProbeRevisionRule.h"

namespace orvo {

ProbeJudgement probeJudgement(std::optional<quint64> lastUDPRevision, quint64 probeStartRevision)
{
    if (!lastUDPRevision)
        return ProbeJudgement::withPermissions;
    if (*lastUDPRevision <= probeStartRevision)
        return ProbeJudgement::withoutPermissions;
    return ProbeJudgement::drop;
}

} // namespace orvo
