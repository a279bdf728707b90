// A helper process that removes the writer's named temporary files when qelm
// is killed outright.
//
// SIGKILL cannot be caught, and a new file content has a name from the link
// that names it until the rename that puts it in place. While files are
// written, a small process of qelm's own, in a session of its own, waits on
// a pipe only qelm writes to; the writer records each temporary name in
// memory the helper can read before creating it, and forgets them once none
// exists. When the pipe reads end-of-file (qelm has closed it, or is gone),
// the helper removes the names still recorded, then ends.
//
// Best effort: where no process can be started the writer carries on as
// before, and the next bump sweeps such names away.
#pragma once

#include <span>
#include <string>

namespace qelm {

// Starts the helper, where it is not running, for the files about to be
// written: it gets going while they are prepared.
void start_watching();

// Records absolute `paths` that are about to be created.
void watch_names(std::span<const std::string> paths);

// Records that none of the names recorded so far exists any more (each
// was renamed or removed).
void forget_names();

// Closes the pipe and waits for the helper to end.
void stop_watching();

}  // namespace qelm
