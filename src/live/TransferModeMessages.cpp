/*
 * Builds the status sentences of a Transfer Mode request, each as a new string with no state kept.
 * Camera names are joined in with + instead of being passed to arg(), so a name that contains %1
 * appears unchanged.
 */
#include "live/TransferModeMessages.h"

namespace orvo::TransferModeMessages {

QString refused()
{
    return QStringLiteral("This camera is not ready for a transfer request.");
}

QString sent(const QString& cameraName)
{
    return QStringLiteral("Request sent \u2014 approve on ") + cameraName + QStringLiteral(" within 30 seconds.");
}

QString discoveryUnavailable()
{
    return QStringLiteral("Orvo network discovery is not available.");
}

QString unreachable(const QString& cameraName)
{
    return QStringLiteral("The transfer request could not reach ") + cameraName + QStringLiteral(".");
}

// The 30 seconds are fixed text; nothing here measures the time.
QString awaitingApproval(const QString& cameraName)
{
    return QStringLiteral("Approve the request on ") + cameraName + QStringLiteral(" within 30 seconds.");
}

QString approved()
{
    return QStringLiteral("Approved \u2014 waiting for secure Transfer Mode.");
}

QString declined()
{
    return QStringLiteral("Transfer Mode was declined.");
}

QString expired(const QString& cameraName)
{
    return QStringLiteral("Request expired \u2014 ask ") + cameraName + QStringLiteral(" again.");
}

} // namespace orvo::TransferModeMessages
