/*
 * Translates phases to labels and back by searching one shared table, with the JSON functions as
 * thin wrappers around the string ones.
 */
#include "model/TransferPhase.h"

#include <array>
#include <utility>

namespace orvo {

namespace {
// A new phase needs a row here and a larger array size. Without its row, rawValue returns a null
// string and the label cannot be read back.
constexpr std::array<std::pair<TransferPhase, const char*>, 5> kPhases{{
    {TransferPhase::queued, "Queued"},
    {TransferPhase::downloading, "Downloading"},
    {TransferPhase::verifying, "Verifying"},
    {TransferPhase::ready, "Ready"},
    {TransferPhase::failed, "Failed"},
}};
} // namespace

QString rawValue(TransferPhase phase)
{
    for (const auto& [p, label] : kPhases)
        if (p == phase)
            return QString::fromLatin1(label);
    return QString();
}

std::optional<TransferPhase> transferPhaseFromRawValue(const QString& raw)
{
    for (const auto& [p, label] : kPhases)
        if (raw == QLatin1String(label))
            return p;
    return std::nullopt;
}

QJsonValue toJson(TransferPhase phase)
{
    return rawValue(phase);
}

std::optional<TransferPhase> transferPhaseFromJson(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return transferPhaseFromRawValue(value.toString());
}

} // namespace orvo
