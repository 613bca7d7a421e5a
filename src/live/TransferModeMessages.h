#pragma once

#include <QString>

// The status sentences a Transfer Mode request shows, one per state. The
// camera name is the one captured when the request was made.
namespace orvo::TransferModeMessages {

QString refused();
QString sent(const QString& cameraName);
QString discoveryUnavailable();
QString unreachable(const QString& cameraName);
QString awaitingApproval(const QString& cameraName);
QString approved();
QString declined();
QString expired(const QString& cameraName);

} // namespace orvo::TransferModeMessages
