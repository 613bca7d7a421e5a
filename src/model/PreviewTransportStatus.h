/*
 * Holds one preview transport report and answers two questions about it.
 */
#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace orvo {

// A camera's latest report on its live preview transport.
struct PreviewTransportStatus {
    QSet<qint64> modes;
    std::optional<QString> codec;
    std::optional<QString> policy;
    std::optional<qint64> wallTargetFPS;
    std::optional<qint64> selectedTargetFPS;
    std::optional<QString> thermalLevel;
    std::optional<qint64> connections;
    std::optional<qint64> deliveryLimitedClients;
    std::optional<qint64> pendingEncodeJobs;
    QSet<QString> encodeCounters;
    std::optional<QString> band;
    bool capacityMeasured = false;
    std::optional<bool> fullStream4K;

    // Either a codec or one mode is enough. A report carrying only connections, say 2, gives
    // false, and a codec set to an empty string gives true.
    bool isAdvertised() const { return codec.has_value() || !modes.isEmpty(); }
    // Needs more than isAdvertised: a codec and two modes together.
    bool supportsPersistentJPEG() const;

    friend bool operator==(const PreviewTransportStatus&, const PreviewTransportStatus&) = default;
};

} // namespace orvo
