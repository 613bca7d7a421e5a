#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvo {

// Phase of one clip download; the raw value is the row's label.
enum class TransferPhase { queued, downloading, verifying, ready, failed };

QString rawValue(TransferPhase phase);
// Exact, case-sensitive match of a raw value.
std::optional<TransferPhase> transferPhaseFromRawValue(const QString& raw);

// The JSON form is the raw value as a string.
QJsonValue toJson(TransferPhase phase);
std::optional<TransferPhase> transferPhaseFromJson(const QJsonValue& value);

} // namespace orvo
