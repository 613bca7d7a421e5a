#pragma once

#include <QString>

#include <functional>

namespace orvo {

// Points the user at a file in the desktop's file manager.
using FileRevealer = std::function<void(const QString& filePath)>;

// Asks the session's file manager to show the file selected
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers,
// opens the folder that holds it. Never runs a shell command.
void revealInFileManager(const QString& filePath);

} // namespace orvo
