#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QStringList>

namespace orvo::test {

// The fixed "now" of the Director tests.
inline const QDateTime directorNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);

enum class Presence { online, offline };

// A live camera heard 1 s (online) or 10 s (offline) before directorNow.
inline LiveCamera liveCamera(const QString& id, Presence presence = Presence::online, const QString& name = QString(),
    const QString& role = QStringLiteral("CAMERA"))
{
    LiveCamera camera;
    camera.id = id;
    camera.name = name.isEmpty() ? id : name;
    camera.role = role;
    camera.host = QStringLiteral("127.0.0.1");
    camera.lastSeen = directorNow.addSecs(presence == Presence::online ? -1 : -10);
    return camera;
}

// Capabilities that ask for the fast network when every monitor camera has them.
inline PreviewCapabilities fastCapabilities()
{
    PreviewCapabilities capabilities;
    capabilities.version = 1;
    capabilities.wifiBandGHz = 5.2;
    capabilities.usableMbps = 80;
    return capabilities;
}

inline QStringList idsOf(const QList<LiveCamera>& cameras)
{
    QStringList ids;
    for (const LiveCamera& camera : cameras)
        ids.append(camera.id);
    return ids;
}

} // namespace orvo::test
