/*
 * Turns a decoded reply into the message to show and whether the request ends. Sender, host and
 * target are compared before the action is read, so a mismatch yields no outcome whatever the
 * action says.
 */
#include "live/TransferModeReplyMatch.h"

#include "live/TransferModeMessages.h"
#include "model/Text.h"

namespace orvo {

std::optional<TransferModeReplyOutcome> matchTransferModeReply(
    const PendingTransferRequest& request, const QString& sender, const QString& host, const QJsonObject& payload)
{
    if (!text::textEquals(sender, request.cameraID) || host != request.host)
        return std::nullopt;
    const QJsonValue target = payload.value(QLatin1String("target"));
    // A missing or non-string target is let through; only a string naming another collector is
    // refused.
    if (target.isString() && !text::textEquals(target.toString(), request.collectorID))
        return std::nullopt;
    const QJsonValue action = payload.value(QLatin1String("action"));
    if (!action.isString())
        return std::nullopt;

    if (action.toString() == QLatin1String("TRANSFER_MODE_PENDING"))
        return TransferModeReplyOutcome{TransferModeMessages::awaitingApproval(request.cameraName), false, false};

    // Any action other than TRANSFER_MODE_PENDING is handled as an acknowledgement, which relies
    // on decodeTransferModeResponse admitting only the two actions.
    const QJsonValue accepted = payload.value(QLatin1String("accepted"));
    if (accepted.isBool() && accepted.toBool())
        return TransferModeReplyOutcome{TransferModeMessages::approved(), false, true};
    const QJsonValue error = payload.value(QLatin1String("error"));
    // An error text of whitespace alone trims to nothing, so the declined message is shown
    // instead.
    const QString reason = error.isString() ? text::trimmedWhitespaceAndNewlines(error.toString()) : QString();
    return TransferModeReplyOutcome{reason.isEmpty() ? TransferModeMessages::declined() : reason, true, true};
}

} // namespace orvo
