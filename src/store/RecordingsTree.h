#pragma once

#include "model/ORVOClip.h"
#include "model/ORVOLibrary.h"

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

    friend bool operator==(const ClipFilePaths&, const ClipFilePaths&) = default;
};

// The usual paths of a clip, without regard to other clips.
//
// `nameMax` is the longest file name the folder's file system takes, in
// bytes. When the file name plus ".part" is longer, the partial file is
// named after the clip instead (its folder name, or "download" when even
// that is too long), so such a clip can still download.
ClipFilePaths clipFilePaths(const QString& recordingsRoot, const QString& projectID, const QString& takeID,
    const ORVOClip& clip, qint64 nameMax = 255);

// The paths a download of `clip` (of take `takeID` in project `projectID`)
// uses, given every clip of `library`. They are the usual ones unless a file
// of them is also another clip's: the usual download files of any other
// clip of the library (downloaded or not), or its local file. Clips whose
// folder-safe ids coincide ("Cam A" and "cam.a") would then share one file,
// so each clip of such a group gets a clip folder of its own instead: the
// folder-safe clip id, "-" and the first 12 hexadecimal digits of the
// SHA-256 of its project, take and clip ids (each NFC, UTF-8, ended by a
// NUL). A clip that shares nothing keeps its usual paths.
ClipFilePaths uniqueClipFilePaths(const QString& recordingsRoot, const ORVOLibrary& library, const QString& projectID,
    const QString& takeID, const ORVOClip& clip, qint64 nameMax = 255);

} // namespace orvo
