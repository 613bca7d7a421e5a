#pragma once

#include "model/ORVOLibrary.h"
#include "model/Text.h"

#include <QList>
#include <QString>

#include <optional>

// Small rules shared by every library operation of the store: lookups by id,
// the three list orders, the holding-project prefix, the timeline-rate and
// digest comparisons and revision arithmetic.
namespace orvo::library {

// Projects whose id begins with this collect a phone's takes that carry no
// project; they cannot be renamed or receive a Director take.
inline const QString holdingProjectPrefix = QStringLiteral("unassigned-");

bool isHoldingProjectID(const QString& id);

// The first record of `records`, in stored order, whose `id` is canonically
// equal to `id`; nullptr when there is none.
template <typename Records>
auto firstWithID(Records& records, const QString& id) -> decltype(&*records.begin())
{
    for (auto& record : records)
        if (text::textEquals(record.id, id))
            return &record;
    return nullptr;
}

// Removes every record with the given id (canonical equality).
template <typename Record>
void removeAllWithID(QList<Record>& records, const QString& id)
{
    records.removeIf([&id](const Record& record) { return text::textEquals(record.id, id); });
}

// A copy of the first record of `records` with that id, or `fresh` when
// there is none: the working copy an import or merge changes.
template <typename Record>
Record copyOrFresh(const QList<Record>& records, const QString& id, Record fresh)
{
    if (const Record* stored = firstWithID(records, id))
        return *stored;
    return fresh;
}

// Stable, localized, case-insensitive ascending sorts.
void sortProjectsByName(QList<ORVOProject>& projects);
void sortTakesByID(QList<ORVOTake>& takes);
void sortClipsByCameraID(QList<ORVOClip>& clips);

// A stored take rate of "30" is the default a take gets when nothing brought
// a rate, so it gives way to any incoming rate; an incoming "30" is a real
// rate and conflicts with a stored 25.
bool timelineRatesConflict(const QString& stored, const std::optional<QString>& incoming);

// Stored clip digests compare without regard to letter case.
bool digestsEqual(const QString& a, const QString& b);

// The revision after one more change (absent counts as 0); nothing when it
// would pass the largest signed 64-bit value.
std::optional<qint64> nextRevision(std::optional<qint64> revision);

} // namespace orvo::library
