#pragma once

#include "model/ORVOLibrary.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// One choice of the session inspector's project picker.
struct ProjectChoice {
    QString title;
    // The project id the choice stands for; absent for "Choose…".
    std::optional<QString> projectID;

    friend bool operator==(const ProjectChoice&, const ProjectChoice&) = default;
};

namespace director {

// "Choose…" first, then every regular project of the library in stored
// order; holding projects ("unassigned-…") are never offered.
QList<ProjectChoice> projectChoices(const ORVOLibrary& library);

// The choice the picker shows for the store's selection: "Choose…" when
// nothing is selected, the matching project otherwise, and no choice at all
// (-1) when the selection names no offered project, such as a holding one.
int projectChoiceIndex(const QList<ProjectChoice>& choices, const std::optional<QString>& selectedProjectID);

// Start is disabled without a selected project, with a take id that is
// empty once trimmed, or while the session runs.
bool canStartSession(
    const std::optional<QString>& selectedProjectID, const QString& plannedTakeID, bool sessionRunning);

QString startButtonTitle(bool sessionRunning);

// The detail under "Edit Decisions": "2 events in this session".
QString editDecisionsDetail(qsizetype decisions);

// Elapsed seconds as hours, minutes and seconds ("%02d:%02d:%02d"), the
// seconds truncated toward zero; hours are not wrapped (100:00:00).
QString elapsedText(double elapsedSeconds);

} // namespace director
} // namespace orvo
