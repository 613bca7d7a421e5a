#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvo {

// The tabs of the Director's inspector, in tab order; the raw values are
// also the tab labels.
enum class DirectorInspectorTab { session, audio, camera, edits };

// "Session", "Audio", "Camera", "Edits".
QString rawValue(DirectorInspectorTab tab);
std::optional<DirectorInspectorTab> directorInspectorTabFromRawValue(QStringView text);
const QList<DirectorInspectorTab>& allDirectorInspectorTabs();

} // namespace orvo
