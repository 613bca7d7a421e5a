#pragma once

#include <QString>

#include <optional>

namespace orvo {

// Phase of one clip download; the raw value is the row's label.
enum class TransferPhase { queued, downloading, verifying, ready, failed };

QString rawValue(TransferPhase phase);
// Exact, case-sensitive match of a raw value.
std::optional<TransferPhase> transferPhaseFromRawValue(const QString& raw);

} // namespace orvo
