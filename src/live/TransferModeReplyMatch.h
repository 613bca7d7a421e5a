#pragma once

#include "live/PendingTransferRequest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvo {

// What a reply that matches its pending request makes of it.
struct TransferModeReplyOutcome {
    QString message;
    bool isFailure = false;
    // An acknowledgement ends the request; a pending reply keeps it waiting.
    bool endsRequest = false;

    friend bool operator==(const TransferModeReplyOutcome&, const TransferModeReplyOutcome&) = default;
};

// Judges a decoded reply against the pending request its "requestId" names.
// No value when it does not come from that request's camera (sender and
// source address), names another collector as its "target", or carries no
// action; the request then keeps waiting. "accepted" approves only as the
// JSON boolean true; a refusal shows the camera's trimmed "error" text when
// there is one.
std::optional<TransferModeReplyOutcome> matchTransferModeReply(
    const PendingTransferRequest& request, const QString& sender, const QString& host, const QJsonObject& payload);

} // namespace orvo
