#pragma once

#include "model/ORVOLibrary.h"

namespace orvo {

// The immutable clip rules that every clip passes when a source manifest or a
// phone catalog brings it into the library. `into` is the caller's working
// copy of the target take; of `project` only the id and the takes are read
// (the takes as stored before this merge); `library` is the library as it
// stands. Throws DriftExportError (invalid) and then leaves `into` unchanged.
// A clip that arrives again replaces the stored one, keeps a local file
// already known and moves to the end of the take.
void mergeClip(const ORVOClip& clip, ORVOTake& into, const ORVOProject& project, const ORVOLibrary& library);

// Replaces the library's project with the same id, or adds it, then sorts the
// projects by name.
void mergeProject(ORVOLibrary& library, ORVOProject project);

} // namespace orvo
