#pragma once

#include "export/MediaInfo.h"
#include "export/MediaProbe.h"

#include <QString>

namespace orvo::DriftEngine {

// The checks of media inspection on facts already read: the first failing
// check throws its DriftExportError (invalid); `fileName` names the file in
// the messages.
MediaInfo checkedMediaInfo(const MediaProbe& probe, const QString& fileName);

} // namespace orvo::DriftEngine
