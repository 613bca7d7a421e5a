/*
 * Turns the library, the project selection and the session's state into what the session inspector
 * shows and allows, without keeping any state. projectChoices builds the picker's list and
 * projectChoiceIndex searches that list, so an index belongs to the list it was computed from.
 */
#include "director/SessionInspectorModel.h"

#include "director/DirectorFormat.h"
#include "model/Text.h"

#include <cmath>
#include <limits>

namespace orvo::director {

QList<ProjectChoice> projectChoices(const ORVOLibrary& library)
{
    QList<ProjectChoice> choices{{QStringLiteral("Choose\u2026"), std::nullopt}};
    for (const ORVOProject& project : library.projects)
        if (!project.id.startsWith(QStringLiteral("unassigned-")))
            choices.append({project.name, project.id});
    return choices;
}

int projectChoiceIndex(const QList<ProjectChoice>& choices, const std::optional<QString>& selectedProjectID)
{
    for (int i = 0; i < choices.size(); ++i) {
        const std::optional<QString>& id = choices.at(i).projectID;
        // An absent id matches only an absent selection. Past this check both are present or both
        // absent, so testing id alone is enough before dereferencing the two.
        if (id.has_value() != selectedProjectID.has_value())
            continue;
        if (!id || text::textEquals(*id, *selectedProjectID))
            return i;
    }
    return -1;
}

bool canStartSession(const std::optional<QString>& selectedProjectID, const QString& plannedTakeID, bool sessionRunning)
{
    if (!selectedProjectID)
        return false;
    if (text::trimmedWhitespaceAndNewlines(plannedTakeID).isEmpty())
        return false;
    return !sessionRunning;
}

QString startButtonTitle(bool sessionRunning)
{
    return sessionRunning ? QStringLiteral("Session Running") : QStringLiteral("Start Director Session");
}

QString editDecisionsDetail(qsizetype decisions)
{
    return QString::number(decisions) + QStringLiteral(" events in this session");
}

QString elapsedText(double elapsedSeconds)
{
    // The log never stores a negative or non-finite time; a value beyond the
    // integer range stays at its largest whole number of seconds.
    long long t = 0;
    if (std::isfinite(elapsedSeconds) && elapsedSeconds > 0)
        t = elapsedSeconds >= 0x1p63 ? std::numeric_limits<long long>::max()
                                     : static_cast<long long>(std::trunc(elapsedSeconds));
    // 3725.9 s is truncated to 3725 and gives 01:02:05.
    return format("%02lld:%02lld:%02lld", t / 3600, (t / 60) % 60, t % 60);
}

} // namespace orvo::director
