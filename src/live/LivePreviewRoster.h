#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace orvo::LivePreviewRoster {

// Most cameras that get preview streams at once.
inline constexpr qsizetype maximumCameras = 4;

// The cameras that get preview streams at `at`: online then, not of the
// Director role, the first four in the order given (never re-sorted).
QList<LiveCamera> eligible(const QList<LiveCamera>& cameras, const QDateTime& at);

// The ids of eligible(cameras, at).
QSet<QString> eligibleIDs(const QList<LiveCamera>& cameras, const QDateTime& at = QDateTime::currentDateTimeUtc());

// A role that, upper-cased and untrimmed, is exactly "DIRECTOR".
bool isDirectorRole(const QString& role);

} // namespace orvo::LivePreviewRoster
