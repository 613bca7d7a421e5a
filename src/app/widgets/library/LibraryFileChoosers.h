#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace orvo {

// How the library window asks for the manifest to import and the folder to
// export into. Each chooser shows its question window-modally over `parent`
// and, once the user has chosen, calls `done` with the path; on cancel it
// never calls it. Tests put their own choosers in.
struct LibraryFileChoosers {
    using Done = std::function<void(const QString& path)>;
    using Chooser = std::function<void(QWidget* parent, Done done)>;

    Chooser chooseManifest;
    Chooser chooseExportFolder;

    // The file dialogs of the desktop.
    static LibraryFileChoosers dialogs();
};

// The dialogs the default choosers open, set up but not shown.
QFileDialog* makeManifestDialog(QWidget* parent);
QFileDialog* makeExportFolderDialog(QWidget* parent);

} // namespace orvo
