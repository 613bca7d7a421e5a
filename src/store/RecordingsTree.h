#pragma once

#include "model/ORVOClip.h"

#include <QString>

namespace orvo {

// Where a downloaded clip lives below the recordings folder: one folder
// level each for the project, take, camera and clip ids (folder-safe), then
// the clip's own file name (a level whose folder-safe form is empty is
// named "_"); while it downloads, the bytes collect in a
// partial file beside it.
struct ClipFilePaths {
    QString folder;
    QString destination;
    QString partial;
};

// `nameMax` is the longest file name the folder's file system takes, in
// bytes. When the file name plus ".part" is longer, the partial file is
// named after the clip instead (its folder name, or "download" when even
// that is too long), so such a clip can still download.
ClipFilePaths clipFilePaths(const QString& recordingsRoot, const QString& projectID, const QString& takeID,
    const ORVOClip& clip, qint64 nameMax = 255);

} // namespace orvo
