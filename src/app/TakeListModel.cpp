/*
 * Turns a project's takes into what the take list shows and picks the take to select after a
 * project change. The results depend on the arguments alone: the store is neither read nor written
 * here.
 */
#include "app/TakeListModel.h"

#include "model/Text.h"
#include "store/LibraryRules.h"

#include <algorithm>

namespace orvo {

bool isDownloaded(const ORVOTake& take)
{
    // all_of is true for an empty range, so a take without clips needs its own answer.
    if (take.clips.isEmpty())
        return false;
    return std::all_of(
        take.clips.cbegin(), take.clips.cend(), [](const ORVOClip& clip) { return clip.localPath.has_value(); });
}

TakeRow takeRow(const ORVOTake& take)
{
    const bool downloaded = isDownloaded(take);
    return TakeRow{
        .id = take.id,
        .detail = QString::number(take.clips.size()) + QStringLiteral(" cameras  \u2022  ") + take.timelineFPS
            + QStringLiteral(" fps"),
        .symbol = downloaded ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("film"),
        .tone = downloaded ? ViewTone::green : ViewTone::secondary,
    };
}

QString takeCountText(const ORVOProject& project)
{
    return QString::number(project.takes.size()) + QStringLiteral(" takes");
}

std::optional<QString> takeAfterProjectChange(
    const std::optional<ORVOProject>& project, const std::optional<TakeChoice>& current)
{
    if (!project || project->takes.isEmpty())
        return std::nullopt;
    // The project must match before the id is looked up, and a chosen take that has since been
    // removed falls through to the first one.
    if (current && text::textEquals(current->projectID, project->id)
        && library::firstWithID(project->takes, current->takeID))
        return current->takeID;
    return project->takes.first().id;
}

} // namespace orvo
