/*
 * Holds the preview formats a camera advertises and derives yes-or-no answers from them.
 */
#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace orvo {

// What a camera advertises for live previews.
struct PreviewCapabilities {
    std::optional<qint64> version;
    QSet<QString> transports;
    QSet<QString> codecs;
    QSet<qint64> requestModes;
    QSet<qint64> persistentModes;
    std::optional<double> wifiBandGHz;
    std::optional<double> usableMbps;

    // Only version decides this: filled sets without a version still count as not advertised,
    // though the two checks below ignore version.
    bool isAdvertised() const { return version.has_value(); }
    bool advertisesH264() const;
    bool supportsPersistentJPEG() const;

    friend bool operator==(const PreviewCapabilities&, const PreviewCapabilities&) = default;
};

} // namespace orvo
