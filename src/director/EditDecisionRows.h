#pragma once

#include "director/LiveEditTimeline.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace orvo {

// One line of the Edits tab.
struct EditDecisionRow {
    QUuid id;
    QString elapsed; // "01:02:05"
    QString kind; // "CUT", "FADE" or "MARK"
    QString subject; // a marker's label, else the display name of the camera taken to Program

    friend bool operator==(const EditDecisionRow&, const EditDecisionRow&) = default;
};

namespace director {

// The decisions shown: every entry but the session start, in log order.
QList<DirectorEditEvent> editEvents(const LiveEditTimeline& timeline);

// The rows of the Edits tab, newest first; camera names are looked up now,
// so an offline camera reads "Cam 2 • OFFLINE" and a vanished one its id.
QList<EditDecisionRow> editDecisionRows(
    const LiveEditTimeline& timeline, const QList<LiveCamera>& cameras, const QDateTime& now);

} // namespace director
} // namespace orvo
