/*
 * Picks the cameras to preview in one pass over the caller's list, so list order decides who gets
 * in when too many qualify. The id set is built from that same pick.
 */
#include "live/LivePreviewRoster.h"

namespace orvo::LivePreviewRoster {

QList<LiveCamera> eligible(const QList<LiveCamera>& cameras, const QDateTime& at)
{
    QList<LiveCamera> result;
    for (const LiveCamera& camera : cameras) {
        // Counts admitted cameras only; offline and Director entries use up no place.
        if (result.size() == maximumCameras) {
            break;
        }
        if (camera.isOnline(at) && !isDirectorRole(camera.role)) {
            result.append(camera);
        }
    }
    return result;
}

QSet<QString> eligibleIDs(const QList<LiveCamera>& cameras, const QDateTime& at)
{
    QSet<QString> ids;
    for (const LiveCamera& camera : eligible(cameras, at)) {
        ids.insert(camera.id);
    }
    return ids;
}

bool isDirectorRole(const QString& role)
{
    return role.toUpper() == QLatin1String("DIRECTOR");
}

} // namespace orvo::LivePreviewRoster
