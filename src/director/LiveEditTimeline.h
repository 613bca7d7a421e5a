#pragma once

#include "director/DirectorEditEvent.h"
#include "director/DirectorTransition.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// The edit-decision log of one Director session and the switcher's two
// slots. A plain value: the caller supplies every date, and a control that
// changes it copies the log, applies one operation and stores the copy back.
// Entries are only ever appended. Never saved.
struct LiveEditTimeline {
    static constexpr double minimumFadeSeconds = 0.1;
    static inline const QString sessionStartedLabel = QStringLiteral("Director session started");
    static inline const QString defaultMarkerLabel = QStringLiteral("Edit marker");

    std::optional<QDateTime> startedAt;
    std::optional<QString> previewCameraID;
    std::optional<QString> programCameraID;
    QList<DirectorEditEvent> events;

    bool isRunning() const { return startedAt.has_value(); }

    // Starts the session once; later calls change nothing.
    void start(const QDateTime& at);
    // Puts a camera on Preview, running or not, even when it is on Program.
    void selectPreview(const QString& cameraID);
    // Preview goes to Program and the old Program camera to Preview. Refused
    // (false, nothing changed) before the start, with Preview empty, or with
    // the same camera on both slots. A CUT lasts 0 s whatever is given; a
    // FADE at least 0.1 s.
    bool take(DirectorTransition transition, double durationSeconds, const QDateTime& at);
    // A marker on the current Program camera; refused before the start.
    bool addMarker(const QString& label, const QDateTime& at);
    bool addMarker(const QDateTime& at) { return addMarker(defaultMarkerLabel, at); }

    // Seconds from the start to `at`; 0 when negative or not computable.
    double elapsedSeconds(const QDateTime& at) const;

    QJsonObject toJson() const;

    friend bool operator==(const LiveEditTimeline&, const LiveEditTimeline&) = default;
};

} // namespace orvo
