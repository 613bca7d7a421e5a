#pragma once

#include "app/ViewTone.h"
#include "model/ORVOProject.h"

#include <QString>

#include <optional>

namespace orvo {

// Every clip of the take has a recorded local path (the file itself is not
// looked at); a take without clips is not downloaded.
bool isDownloaded(const ORVOTake& take);

// One row of the take list, tagged by the take's id.
struct TakeRow {
    QString id;
    QString detail; // "2 cameras  •  30 fps"
    QString symbol;
    ViewTone tone = ViewTone::secondary;

    friend bool operator==(const TakeRow&, const TakeRow&) = default;
};

TakeRow takeRow(const ORVOTake& take);

// The header's second line: "2 takes".
QString takeCountText(const ORVOProject& project);

// The row that stands for no take when a project has none.
inline const QString noTakesText = QStringLiteral("No takes yet");

// A take selection together with the project it was made in: take ids are
// only unique within their project.
struct TakeChoice {
    QString projectID;
    QString takeID;

    friend bool operator==(const TakeChoice&, const TakeChoice&) = default;
};

// The take to select once the selected project has changed to `project`.
// A take chosen in that very project (a store operation that selects a
// project together with one of its takes) stays; otherwise the project's
// first take, or none when there is no project or it has no takes.
std::optional<QString> takeAfterProjectChange(
    const std::optional<ORVOProject>& project, const std::optional<TakeChoice>& current);

} // namespace orvo
