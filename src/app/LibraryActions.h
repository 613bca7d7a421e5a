#pragma once

#include "model/TransferSessionSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace orvo {

class AppStore;

// What the enabled state of the library window's buttons depends on.
struct LibraryActionInputs {
    // Id of the selected project, when one is selected and exists.
    std::optional<QString> selectedProjectID;
    bool hasSelectedTake = false;
    bool canDownloadSelectedTake = false;
    bool isBusy = false;

    static LibraryActionInputs of(const AppStore& store);
};

// Enabled state of every toolbar and sidebar button. New, Connect, both
// Director buttons and Import Manifest are always enabled, even while the
// store is busy.
struct LibraryActionState {
    bool newProject = true;
    bool rename = false;
    bool connect = true;
    bool director = true;
    bool importManifest = true;
    bool downloadTake = false;
    bool exportForResolve = false;

    friend bool operator==(const LibraryActionState&, const LibraryActionState&) = default;
};

LibraryActionState libraryActionState(const LibraryActionInputs& inputs);

// How long until the next of `sessions` expires after `now`, when one does:
// Download Take may turn off then with nothing else changing.
std::optional<std::chrono::milliseconds> untilNextSessionExpiry(
    const QList<TransferSessionSummary>& sessions, const QDateTime& now);

} // namespace orvo
