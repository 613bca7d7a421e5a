#pragma once

#include <QByteArray>
#include <QString>

// File-system steps of the store, each throwing FileSystemError with the
// system's reason.
namespace orvo::storage {

// Creates the folder and any missing parents; an existing folder is fine.
void createFolder(const QString& path);

// The whole content of a regular file. Anything else (a named pipe, a
// device, a folder) is refused at once, without waiting on it.
QByteArray readWholeFile(const QString& path);

// Moves the file `from` to `to`, never replacing an existing `to`.
void moveWithoutReplacing(const QString& from, const QString& to);

// Renames `path` (a file or folder) to `target`, or to `target` with "-2" to
// "-9" added when that name is taken, never replacing anything; returns the
// new path.
QString moveAside(const QString& path, const QString& target);

} // namespace orvo::storage
