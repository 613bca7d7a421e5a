/*
 * Asks for a manifest file or an export folder with Qt file dialogs. dialogs() pairs each dialog
 * maker with a function that finds the folder of a chosen path, and openingChooser wraps the pair
 * into a callable that opens the dialog without blocking and reports the choice later.
 */
#include "app/widgets/library/LibraryFileChoosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace orvo {

namespace {

using MakeDialog = QFileDialog* (*)(QWidget*, const QString&);

// `lastUsed` is where the chooser opens next; the chosen path says what the
// folder of that choice is.
LibraryFileChoosers::Chooser openingChooser(MakeDialog make, QString (*folderOf)(const QString& chosen))
{
    // Held by a shared pointer so that copies of the returned chooser and handlers of open dialogs
    // all update one value. Each call of openingChooser starts its own, so the manifest and export
    // choosers remember separate folders.
    auto lastUsed = std::make_shared<QString>();
    return [make, folderOf, lastUsed](QWidget* parent, LibraryFileChoosers::Done done) {
        QFileDialog* dialog = make(parent, chooserStartFolder(*lastUsed, QDir::homePath()));
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
            [done = std::move(done), folderOf, lastUsed](const QString& path) {
                if (path.isEmpty())
                    return;
                *lastUsed = folderOf(path);
                if (done)
                    done(path);
            });
        dialog->open();
    };
}

// The next dialog must start in a folder, so a file choice such as /a/b/c.json is remembered as
// /a/b.
QString folderOfFile(const QString& chosen)
{
    return QFileInfo(chosen).absolutePath();
}

QString folderItself(const QString& chosen)
{
    return QFileInfo(chosen).absoluteFilePath();
}

} // namespace

QString chooserStartFolder(const QString& lastUsed, const QString& home)
{
    // An empty path means nothing was chosen yet; a folder removed since the last choice fails
    // isDir() and also gives way to `home`.
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir())
        return lastUsed;
    return home;
}

QFileDialog* makeManifestDialog(QWidget* parent, const QString& folder)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Import Orvo Source Manifest"), folder);
    // No one keeps a pointer to the dialog, so it deletes itself on closing, and the connected
    // handler goes with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    return dialog;
}

QFileDialog* makeExportFolderDialog(QWidget* parent, const QString& folder)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Parent Folder for Resolve Export"), folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return dialog;
}

LibraryFileChoosers LibraryFileChoosers::dialogs()
{
    return {openingChooser(makeManifestDialog, folderOfFile), openingChooser(makeExportFolderDialog, folderItself)};
}

} // namespace orvo
