#pragma once

#include <QByteArray>
#include <QString>

// Whole-file replacement that survives a full disk, a crash and a power cut.
namespace orvo::atomic {

// Replaces the file at `path` as a whole with `bytes`: a reader, or the next
// start after a crash or power cut, finds the old file or the complete new
// one. The bytes are written and flushed to the disk before the new file
// takes the name, and the folder is flushed after it. A link at `path` is
// followed, so the file it points at is replaced. Throws FileSystemError
// with the system's reason; after a failure the old file is unchanged and no
// temporary file is left behind.
void replaceFile(const QString& path, const QByteArray& bytes);

// The one name that a replacement of `path` gives its new file for the
// moment before the rename: `path` plus ".tmp" (beside the file a link at
// `path` points at). Only a complete, flushed file ever has that name.
QString temporaryPath(const QString& path);

// Removes a temporary file that an interrupted replacement of `path` left
// behind: that one name only, and only a file or a link (never a folder).
// True when one was removed; failures are ignored (the next replacement
// reports its own).
bool removeLeftover(const QString& path);

// Flushes a folder's entries to the disk, so that a file created or renamed
// in it survives a power cut. Throws FileSystemError.
void syncFolder(const QString& folder);

} // namespace orvo::atomic
