/*
 * Works out which library actions are available and when time alone may next change that. The
 * store is read into plain inputs first, and the rules then need only those values.
 */
#include "app/LibraryActions.h"

#include "store/AppStore.h"
#include "store/LibraryRules.h"

namespace orvo {

LibraryActionInputs LibraryActionInputs::of(const AppStore& store)
{
    const std::optional<ORVOProject> project = store.selectedProject();
    return LibraryActionInputs{
        .selectedProjectID = project ? std::optional(project->id) : std::nullopt,
        .hasSelectedTake = store.selectedTake().has_value(),
        .canDownloadSelectedTake = store.canDownloadSelectedTake(),
        .isBusy = store.isBusy(),
    };
}

LibraryActionState libraryActionState(const LibraryActionInputs& inputs)
{
    LibraryActionState state;
    // Renaming does not depend on isBusy, unlike the two actions below.
    state.rename = inputs.selectedProjectID && !library::isHoldingProjectID(*inputs.selectedProjectID);
    state.downloadTake = inputs.canDownloadSelectedTake && !inputs.isBusy;
    state.exportForResolve = inputs.hasSelectedTake && !inputs.isBusy;
    return state;
}

std::optional<std::chrono::milliseconds> untilNextSessionExpiry(
    const QList<TransferSessionSummary>& sessions, const QDateTime& now)
{
    std::optional<std::chrono::milliseconds> next;
    for (const TransferSessionSummary& session : sessions) {
        // msecsTo returns 0 for an invalid time, which would pass for a session expiring right
        // now.
        if (!session.expiresAt.isValid())
            continue;
        // Negative once a session is past: with -2000, 9000 and 4000 ms left, the result is 4000.
        const std::chrono::milliseconds left{now.msecsTo(session.expiresAt)};
        // A session expires at its expiry time itself.
        if (left.count() >= 0 && (!next || left < *next))
            next = left;
    }
    return next;
}

} // namespace orvo
