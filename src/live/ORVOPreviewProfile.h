#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvo {

// The two kinds of preview stream: the camera wall's, and the one of the
// cameras on the Preview and Program monitors. Each asks the camera with its
// own request bytes.
enum class ORVOPreviewProfile { wall, selected };

QString rawValue(ORVOPreviewProfile profile);
// Exact, case-sensitive match of "wall" or "selected".
std::optional<ORVOPreviewProfile> previewProfileFromRawValue(const QString& raw);

// Request byte of a stream of frames on one connection.
constexpr quint8 persistentMode(ORVOPreviewProfile profile)
{
    return profile == ORVOPreviewProfile::wall ? 4 : 5;
}

// Request byte of one frame per connection.
constexpr quint8 legacyMode(ORVOPreviewProfile profile)
{
    return profile == ORVOPreviewProfile::wall ? 1 : 2;
}

} // namespace orvo
