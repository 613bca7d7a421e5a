#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvo {

// How Program changes.
enum class DirectorTransition { cut, fade };

// "CUT" and "FADE".
QString rawValue(DirectorTransition transition);
// Exact, case-sensitive match of a raw value.
std::optional<DirectorTransition> directorTransitionFromRawValue(QStringView text);
const QList<DirectorTransition>& allDirectorTransitions();

} // namespace orvo
