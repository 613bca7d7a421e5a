/*
 * Converts a preview profile to its text name and back; parsing compares with rawValue for both
 * profiles, so the two directions agree.
 */
#include "live/ORVOPreviewProfile.h"

namespace orvo {

QString rawValue(ORVOPreviewProfile profile)
{
    return profile == ORVOPreviewProfile::wall ? QStringLiteral("wall") : QStringLiteral("selected");
}

std::optional<ORVOPreviewProfile> previewProfileFromRawValue(const QString& raw)
{
    for (const auto profile : {ORVOPreviewProfile::wall, ORVOPreviewProfile::selected}) {
        if (rawValue(profile) == raw) {
            return profile;
        }
    }
    return std::nullopt;
}

} // namespace orvo
