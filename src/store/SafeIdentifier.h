#pragma once

#include <QString>

namespace orvo {

// The folder-safe form of an identifier: lower-cased (full Unicode
// lower-casing); every user-perceived character that is a letter or a
// number (of any script), "-" or "_" kept, every other one replaced by a
// single "-"; "-" trimmed at both ends. It never holds "/" or NUL, so it is
// always one folder name or empty. The result may be empty. Names the holding project of a phone and the folders
// of the recordings tree.
QString safeIdentifier(const QString& value);

} // namespace orvo
