/*
 * Splits the decision in two: `of` takes a snapshot of the store and libraryActionState judges
 * that snapshot alone, so both must run again after the store changes.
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
    // The id is tested before it is dereferenced. Renaming does not depend on isBusy, unlike the
    // two actions below.
    state.rename = inputs.selectedProjectID && !library::isHoldingProjectID(*inputs.selectedProjectID);
    state.downloadTake = inputs.canDownloadSelectedTake && !inputs.isBusy;
    state.exportForResolve = inputs.hasSelectedTake && !inputs.isBusy;
    return state;
}

} // namespace orvo
