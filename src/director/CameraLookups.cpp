/*
 * Answers questions about a camera that may be unset or no longer listed. Each answer goes through
 * one lookup by id and falls back to a fixed value when that finds nothing, so callers need no
 * null checks of their own. Online and recording answers depend on the time passed in, so answers
 * meant to agree need the same `now`.
 */
#include "director/CameraLookups.h"

#include "model/Text.h"

namespace orvo::director {

// The pointer refers into `cameras`: it must not outlive the list or be kept across a change to
// it.
const LiveCamera* findCamera(const QList<LiveCamera>& cameras, const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    for (const LiveCamera& camera : cameras)
        if (text::textEquals(camera.id, *id))
            return &camera;
    return nullptr;
}

QString cameraName(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now)
{
    if (!id)
        return QStringLiteral("No camera selected");
    // The id was checked first because the fallback below dereferences it.
    const LiveCamera* camera = findCamera(cameras, id);
    if (!camera)
        return *id;
    if (!camera->isOnline(now))
        return camera->name + QStringLiteral(" \u2022 OFFLINE");
    return camera->name;
}

std::optional<QImage> previewImage(const QList<LiveCamera>& cameras, const std::optional<QString>& id,
    const QDateTime& now, const QHash<QString, QImage>& selectedFrames, const QHash<QString, QImage>& wallFrames)
{
    const LiveCamera* camera = findCamera(cameras, id);
    // The online check precedes both maps, so a frame still stored for an offline camera is not
    // shown.
    if (!camera || !camera->isOnline(now))
        return std::nullopt;
    // The key is the listed camera's own id, not the caller's spelling, which may be only
    // canonically equal and would miss in the hash.
    if (const auto selected = selectedFrames.constFind(camera->id); selected != selectedFrames.constEnd())
        return *selected;
    if (const auto wall = wallFrames.constFind(camera->id); wall != wallFrames.constEnd())
        return *wall;
    return std::nullopt;
}

qint64 previewRotation(const QList<LiveCamera>& cameras, const std::optional<QString>& id)
{
    const LiveCamera* camera = findCamera(cameras, id);
    return camera ? camera->previewRotation : 0;
}

QString previewAspect(const QList<LiveCamera>& cameras, const std::optional<QString>& id)
{
    const LiveCamera* camera = findCamera(cameras, id);
    return camera ? camera->aspect : QStringLiteral("16:9");
}

bool cameraIsOnline(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now)
{
    const LiveCamera* camera = findCamera(cameras, id);
    return camera && camera->isOnline(now);
}

bool cameraIsRecording(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now)
{
    const LiveCamera* camera = findCamera(cameras, id);
    return camera && camera->displaysRecording(now);
}

} // namespace orvo::director
