/*
 * Turns the two dialog factories into choosers that answer through a callback. Each call makes a
 * fresh dialog, opens it without blocking and hands a selected path to `done`; the dialog then
 * deletes itself on close, so nobody keeps a pointer to it.
 */
#include "app/widgets/library/LibraryFileChoosers.h"

#include <QFileDialog>

namespace orvo {

namespace {

LibraryFileChoosers::Chooser openingChooser(QFileDialog* (*make)(QWidget*))
{
    // Only the factory pointer is captured, so one chooser can be run many times.
    return [make](QWidget* parent, LibraryFileChoosers::Done done) {
        QFileDialog* dialog = make(parent);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done = std::move(done)](const QString& path) {
            if (!path.isEmpty() && done)
                done(path);
        });
        // open() returns at once; the answer arrives later from the event loop, after the caller
        // has gone on.
        dialog->open();
    };
}

} // namespace

QFileDialog* makeManifestDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Import Orvo Source Manifest"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    return dialog;
}

QFileDialog* makeExportFolderDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Parent Folder for Resolve Export"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return dialog;
}

LibraryFileChoosers LibraryFileChoosers::dialogs()
{
    return {openingChooser(makeManifestDialog), openingChooser(makeExportFolderDialog)};
}

} // namespace orvo
