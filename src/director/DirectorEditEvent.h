#pragma once

#include "director/DirectorEditEventKind.h"
#include "director/DirectorTransition.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvo {

// One entry of the edit-decision log; identified by `id`.
struct DirectorEditEvent {
    QUuid id;
    DirectorEditEventKind kind = DirectorEditEventKind::marker;
    // Seconds from the session start; never negative.
    double elapsedSeconds = 0;
    // Transition: the camera that left Program (absent when it was empty).
    std::optional<QString> fromCameraID;
    // Transition: the camera that went to Program. Marker: the Program camera
    // at that moment.
    std::optional<QString> toCameraID;
    std::optional<DirectorTransition> transition;
    // Transitions only: 0 for a CUT, the fade length for a FADE.
    std::optional<double> durationSeconds;
    // Session start: "Director session started"; marker: its label.
    std::optional<QString> label;

    // Keys as the fields are named; absent optionals left out.
    QJsonObject toJson() const;

    friend bool operator==(const DirectorEditEvent&, const DirectorEditEvent&) = default;
};

} // namespace orvo
