/*
 * Implements the store's shared comparisons, sort orders and revision step; the sorts hand
 * text::localizedStableSort the field to order by, and the rest are pure functions without state.
 */
#include "store/LibraryRules.h"

#include <limits>

namespace orvo::library {

bool isHoldingProjectID(const QString& id)
{
    return id.startsWith(holdingProjectPrefix);
}

void sortProjectsByName(QList<ORVOProject>& projects)
{
    text::localizedStableSort(projects, [](const ORVOProject& p) -> const QString& { return p.name; });
}

void sortTakesByID(QList<ORVOTake>& takes)
{
    text::localizedStableSort(takes, [](const ORVOTake& t) -> const QString& { return t.id; });
}

void sortClipsByCameraID(QList<ORVOClip>& clips)
{
    text::localizedStableSort(clips, [](const ORVOClip& c) -> const QString& { return c.cameraId; });
}

// A missing incoming rate never conflicts; stored 25 accepts 25 and refuses 24, while stored 30
// accepts 24.
bool timelineRatesConflict(const QString& stored, const std::optional<QString>& incoming)
{
    return incoming && !text::textEquals(stored, QStringLiteral("30")) && !text::textEquals(stored, *incoming);
}

bool digestsEqual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> nextRevision(std::optional<qint64> revision)
{
    const qint64 current = revision.value_or(0);
    // Tested before adding, since signed overflow is undefined behaviour in C++.
    if (current == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return current + 1;
}

} // namespace orvo::library
