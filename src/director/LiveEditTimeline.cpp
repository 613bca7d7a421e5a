/*
 * Records a session's edits as a growing list of events, along with the current Preview and
 * Program cameras. Calling start comes first, since take and addMarker refuse without a start
 * time; each logged time is measured from it. The result can be written out as JSON.
 */
#include "director/LiveEditTimeline.h"

#include "model/JsonWriter.h"
#include "model/Text.h"

#include <QJsonArray>

#include <cmath>

namespace orvo {

void LiveEditTimeline::start(const QDateTime& at)
{
    // A repeated start keeps the first time, so the elapsed times already logged stay valid.
    if (startedAt)
        return;
    startedAt = at;
    events.append(DirectorEditEvent{
        .id = QUuid::createUuid(),
        .kind = DirectorEditEventKind::sessionStarted,
        .elapsedSeconds = 0,
        .label = sessionStartedLabel,
    });
}

void LiveEditTimeline::selectPreview(const QString& cameraID)
{
    // Allowed before the start and not logged; only a take turns the choice into an event.
    previewCameraID = cameraID;
}

bool LiveEditTimeline::take(DirectorTransition transition, double durationSeconds, const QDateTime& at)
{
    if (!startedAt || !previewCameraID)
        return false;
    // Camera ids are the same camera when canonically equal.
    if (programCameraID && text::textEquals(*programCameraID, *previewCameraID))
        return false;

    // Both ids are copied before the swap. With A on Program and B on Preview, B goes to Program
    // and A to Preview. On a first take Program was empty, so Preview becomes empty and the next
    // take fails until a camera is selected.
    const std::optional<QString> oldProgram = programCameraID;
    const QString oldPreview = *previewCameraID;
    programCameraID = oldPreview;
    previewCameraID = oldProgram;

    double duration = 0;
    // NaN needs its own test because std::max would return it when it is the first argument. A cut
    // keeps 0.
    if (transition == DirectorTransition::fade)
        duration = std::isnan(durationSeconds) ? minimumFadeSeconds : std::max(durationSeconds, minimumFadeSeconds);

    events.append(DirectorEditEvent{
        .id = QUuid::createUuid(),
        .kind = DirectorEditEventKind::transition,
        .elapsedSeconds = elapsedSeconds(at),
        .fromCameraID = oldProgram,
        .toCameraID = oldPreview,
        .transition = transition,
        .durationSeconds = duration,
    });
    return true;
}

bool LiveEditTimeline::addMarker(const QString& label, const QDateTime& at)
{
    if (!startedAt)
        return false;
    // The camera on Program at that moment is kept with the marker, and may be absent.
    events.append(DirectorEditEvent{
        .id = QUuid::createUuid(),
        .kind = DirectorEditEventKind::marker,
        .elapsedSeconds = elapsedSeconds(at),
        .toCameraID = programCameraID,
        .label = label,
    });
    return true;
}

double LiveEditTimeline::elapsedSeconds(const QDateTime& at) const
{
    if (!startedAt || !startedAt->isValid() || !at.isValid())
        return 0;
    // Milliseconds become seconds, so 1500 gives 1.5; a time before the start counts as 0.
    const double seconds = static_cast<double>(startedAt->msecsTo(at)) / 1000.0;
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

QJsonObject LiveEditTimeline::toJson() const
{
    JsonObjectWriter writer;
    if (startedAt)
        writer.set(QStringLiteral("startedAt"), startedAt->toUTC().toString(Qt::ISODateWithMs));
    writer.set(QStringLiteral("previewCameraID"), previewCameraID)
        .set(QStringLiteral("programCameraID"), programCameraID)
        .setList(QStringLiteral("events"), events);
    return writer.object();
}

} // namespace orvo
