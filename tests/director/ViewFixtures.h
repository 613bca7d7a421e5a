#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QString>

#include <ostream>

namespace orvo::test {

// The moment every Director text test is evaluated at.
inline QDateTime viewNow()
{
    return QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
}

// A camera last heard `secondsAgo` before viewNow().
inline LiveCamera heardCamera(const QString& id, const QString& name, double secondsAgo = 1.0)
{
    LiveCamera camera;
    camera.id = id;
    camera.name = name;
    camera.role = QStringLiteral("CAMERA");
    camera.host = QStringLiteral("127.0.0.1");
    camera.aspect = QStringLiteral("16:9");
    camera.quality = QStringLiteral("4K 30");
    camera.lastSeen = viewNow().addMSecs(-static_cast<qint64>(secondsAgo * 1000));
    return camera;
}

} // namespace orvo::test
