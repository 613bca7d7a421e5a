#pragma once

namespace orvo {

// The colour a view model asks for; the widgets map it onto the palette
// (secondary is the dimmed text colour) or the fixed status colours.
enum class ViewTone { primary, secondary, green, orange, red };

} // namespace orvo
