/*
 * Turns the edit log into display rows. The session start is filtered out first, then the
 * remaining entries are walked backwards, each resolving its camera name against the list and time
 * passed in.
 */
#include "director/EditDecisionRows.h"

#include "director/CameraLookups.h"
#include "director/SessionInspectorModel.h"

namespace orvo::director {

QList<DirectorEditEvent> editEvents(const LiveEditTimeline& timeline)
{
    QList<DirectorEditEvent> decisions;
    for (const DirectorEditEvent& event : timeline.events)
        if (event.kind != DirectorEditEventKind::sessionStarted)
            decisions.append(event);
    return decisions;
}

QList<EditDecisionRow> editDecisionRows(
    const LiveEditTimeline& timeline, const QList<LiveCamera>& cameras, const QDateTime& now)
{
    const QList<DirectorEditEvent> decisions = editEvents(timeline);
    QList<EditDecisionRow> rows;
    rows.reserve(decisions.size());
    // The log is appended to as edits happen, so reverse iteration gives newest first without
    // sorting.
    for (auto event = decisions.crbegin(); event != decisions.crend(); ++event) {
        EditDecisionRow row;
        row.id = event->id;
        row.elapsed = elapsedText(event->elapsedSeconds);
        // Markers are logged without a transition, which is what gives them "MARK".
        row.kind = event->transition ? rawValue(*event->transition) : QStringLiteral("MARK");
        // A marker also stores a camera id, but its row shows the label; only an absent label
        // becomes "Marker", an empty one stays empty.
        if (event->kind == DirectorEditEventKind::marker)
            row.subject = event->label.value_or(QStringLiteral("Marker"));
        else
            row.subject = cameraName(cameras, event->toCameraID, now);
        rows.append(row);
    }
    return rows;
}

} // namespace orvo::director
