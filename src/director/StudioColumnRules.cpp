/*
 * Splits the left column's height starting from its width: the slot width gives the 16:9 frame
 * height, that sets the height the wall wants, and the switcher gets what remains.
 */
#include "director/StudioColumnRules.h"

#include <algorithm>
#include <cmath>

namespace orvo::director {

int wallSlotWidth(int columnWidth, const StudioColumnMeasures& measures)
{
    const int row = columnWidth - 2 * measures.panelSideInset - 2 * measures.wallInset
        - (measures.slotCount - 1) * measures.slotSpacing;
    return std::max(0, row / measures.slotCount);
}

StudioColumnSplit splitStudioColumn(int columnWidth, int columnHeight, const StudioColumnMeasures& measures)
{
    // A tile's frame area is kept at 16:9.
    const int frameHeight = static_cast<int>(std::ceil(wallSlotWidth(columnWidth, measures) * 9.0 / 16.0));
    const int wanted = measures.panelChromeHeight + 2 * measures.wallInset + frameHeight + measures.tileBarHeight;
    const int roomLeft = columnHeight - measures.panelSpacing - measures.switcherMinimumHeight;
    // With minimums of 200 and 300, spacing 10 and a height of 400, roomLeft is 90; both minimums
    // still hold, so the result is 110 taller than the column.
    const int multiview = std::max(measures.multiviewMinimumHeight, std::min(wanted, roomLeft));
    const int switcherTop = multiview + measures.panelSpacing;
    return {multiview, switcherTop, std::max(measures.switcherMinimumHeight, columnHeight - switcherTop)};
}

} // namespace orvo::director
