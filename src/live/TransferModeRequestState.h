#pragma once

#include <QString>

namespace orvo {

// The latest Transfer Mode request as the user sees it.
struct TransferModeRequestState {
    QString requestID;
    QString cameraID;
    QString cameraName; // as it was when the user asked
    QString message; // the status sentence shown to the user
    bool isFailure = false; // failed, declined or expired

    friend bool operator==(const TransferModeRequestState&, const TransferModeRequestState&) = default;
};

} // namespace orvo
