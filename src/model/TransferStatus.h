#pragma once

#include "model/TransferPhase.h"

#include <QString>

namespace orvo {

// One row of the download list; identified by the clip id.
struct TransferStatus {
    QString id;
    QString clipName;
    TransferPhase phase = TransferPhase::queued;
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;
    QString message;

    // Fraction for the progress bar: 0 without a total, capped at 1.
    double progress() const;

    friend bool operator==(const TransferStatus&, const TransferStatus&) = default;
};

} // namespace orvo
