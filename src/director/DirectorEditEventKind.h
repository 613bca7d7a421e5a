#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvo {

// What an entry of the edit-decision log records.
enum class DirectorEditEventKind { sessionStarted, transition, marker };

// The case name: "sessionStarted", "transition", "marker".
QString rawValue(DirectorEditEventKind kind);
std::optional<DirectorEditEventKind> directorEditEventKindFromRawValue(QStringView text);
const QList<DirectorEditEventKind>& allDirectorEditEventKinds();

} // namespace orvo
