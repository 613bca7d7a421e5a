/*
 * Converts inspector tabs to their labels and back. Parsing walks the full tab list and compares
 * against rawValue, so each label is spelled in one place.
 */
#include "director/DirectorInspectorTab.h"

namespace orvo {

QString rawValue(DirectorInspectorTab tab)
{
    switch (tab) {
    case DirectorInspectorTab::session:
        return QStringLiteral("Session");
    case DirectorInspectorTab::audio:
        return QStringLiteral("Audio");
    case DirectorInspectorTab::camera:
        return QStringLiteral("Camera");
    case DirectorInspectorTab::edits:
        return QStringLiteral("Edits");
    }
    return QString();
}

std::optional<DirectorInspectorTab> directorInspectorTabFromRawValue(QStringView text)
{
    for (const DirectorInspectorTab tab : allDirectorInspectorTabs()) {
        // The match is exact and case-sensitive: "audio" finds nothing and ends in nullopt.
        if (text == rawValue(tab))
            return tab;
    }
    return std::nullopt;
}

const QList<DirectorInspectorTab>& allDirectorInspectorTabs()
{
    // A tab left out of this list could not be parsed, even if rawValue had a label for it.
    static const QList<DirectorInspectorTab> all = {DirectorInspectorTab::session, DirectorInspectorTab::audio,
        DirectorInspectorTab::camera, DirectorInspectorTab::edits};
    return all;
}

} // namespace orvo
