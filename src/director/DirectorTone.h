#pragma once

namespace orvo {

// The colours the Director's view models speak of. The widgets turn each into
// a colour of the running palette (secondary, tertiary) or a fixed value
// (green, red, orange, gray, white).
enum class DirectorTone {
    green,
    red,
    orange,
    gray,
    white,
    secondary,
    tertiary,
};

// A line drawn around a tile, a monitor or a panel.
struct DirectorStroke {
    DirectorTone tone = DirectorTone::white;
    double opacity = 1.0;
    double width = 1.0;

    friend bool operator==(const DirectorStroke&, const DirectorStroke&) = default;
};

} // namespace orvo
