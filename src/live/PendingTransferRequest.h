#pragma once

#include <QString>

namespace orvo {

// One Transfer Mode command that was sent and waits for its acknowledgement.
struct PendingTransferRequest {
    QString cameraID; // the command's "target"
    QString cameraName; // as it was when the user asked
    QString host; // dotted IPv4 address the command went to
    QString collectorID; // the command's "sender"

    friend bool operator==(const PendingTransferRequest&, const PendingTransferRequest&) = default;
};

} // namespace orvo
