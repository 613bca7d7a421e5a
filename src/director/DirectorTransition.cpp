/*
 * Converts transitions to their texts and back, with parsing done by searching the transition list
 * through rawValue so that both directions share one spelling.
 */
#include "director/DirectorTransition.h"

namespace orvo {

QString rawValue(DirectorTransition transition)
{
    switch (transition) {
    case DirectorTransition::cut:
        return QStringLiteral("CUT");
    case DirectorTransition::fade:
        return QStringLiteral("FADE");
    }
    return QString();
}

std::optional<DirectorTransition> directorTransitionFromRawValue(QStringView text)
{
    for (const DirectorTransition transition : allDirectorTransitions()) {
        if (text == rawValue(transition))
            return transition;
    }
    return std::nullopt;
}

const QList<DirectorTransition>& allDirectorTransitions()
{
    // A new transition belongs here as well as in the switch, or its text would not parse back.
    static const QList<DirectorTransition> all = {DirectorTransition::cut, DirectorTransition::fade};
    return all;
}

} // namespace orvo
