/*
 * Converts event kinds to and from their stored text. Parsing compares against the text that
 * writing produces, so the two directions cannot drift apart.
 */
#include "director/DirectorEditEventKind.h"

namespace orvo {

QString rawValue(DirectorEditEventKind kind)
{
    // Without a default case, compilers can warn when a new kind has no text.
    switch (kind) {
    case DirectorEditEventKind::sessionStarted:
        return QStringLiteral("sessionStarted");
    case DirectorEditEventKind::transition:
        return QStringLiteral("transition");
    case DirectorEditEventKind::marker:
        return QStringLiteral("marker");
    }
    return QString();
}

std::optional<DirectorEditEventKind> directorEditEventKindFromRawValue(QStringView text)
{
    // The match is exact, including case: "Marker" gives no kind.
    for (const DirectorEditEventKind kind : allDirectorEditEventKinds()) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

const QList<DirectorEditEventKind>& allDirectorEditEventKinds()
{
    // A new kind must be added here too, or its text will not parse.
    static const QList<DirectorEditEventKind> all
        = {DirectorEditEventKind::sessionStarted, DirectorEditEventKind::transition, DirectorEditEventKind::marker};
    return all;
}

} // namespace orvo
