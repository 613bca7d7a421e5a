#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace orvo {

// How the library window asks for the manifest to import and the folder to
// export into. Each chooser shows its question window-modally over `parent`
// and, once the user has chosen, calls `done` with the path; on cancel it
// never calls it. The desktop's choosers open in the home folder, then in
// the folder of the last choice, never in the working directory. Tests put
// their own choosers in.
struct LibraryFileChoosers {
    using Done = std::function<void(const QString& path)>;
    using Chooser = std::function<void(QWidget* parent, Done done)>;

    Chooser chooseManifest;
    Chooser chooseExportFolder;

    // The file dialogs of the desktop.
    static LibraryFileChoosers dialogs();
};

// Where a chooser opens: the folder last used while it exists, otherwise
// `home`.
QString chooserStartFolder(const QString& lastUsed, const QString& home);

// The dialogs the default choosers open, set up but not shown, in `folder`.
QFileDialog* makeManifestDialog(QWidget* parent, const QString& folder);
QFileDialog* makeExportFolderDialog(QWidget* parent, const QString& folder);

} // namespace orvo
