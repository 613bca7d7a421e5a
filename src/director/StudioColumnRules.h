#pragma once

namespace orvo::director {

// The measures of the Director's left column that decide how its height is
// shared between the MULTIVIEW panel (the camera wall) and the SWITCHER
// panel (the monitors and their controls).
struct StudioColumnMeasures {
    // Header, divider and content insets of a panel, top and bottom together.
    int panelChromeHeight;
    // Content inset of a panel on each side.
    int panelSideInset;
    // Inset around the row of wall slots, on every side.
    int wallInset;
    int slotSpacing;
    int slotCount;
    // The status bar under a tile's 16:9 frame area.
    int tileBarHeight;
    int panelSpacing;
    int multiviewMinimumHeight;
    int switcherMinimumHeight;
};

struct StudioColumnSplit {
    int multiviewHeight;
    int switcherTop;
    int switcherHeight;
};

// The width each wall slot gets in a column `columnWidth` wide.
int wallSlotWidth(int columnWidth, const StudioColumnMeasures& measures);

// The MULTIVIEW panel is as tall as tiles that fill their slots' width need,
// so that the wall never stands in empty bands; the switcher takes the rest.
// The wall gives way (its tiles then follow the height) before the switcher
// drops below its minimum, and neither drops below its own minimum.
StudioColumnSplit splitStudioColumn(int columnWidth, int columnHeight, const StudioColumnMeasures& measures);

} // namespace orvo::director
