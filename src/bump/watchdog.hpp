// A helper process that removes the writer's named temporary files when qelm
// is killed outright.
//
// SIGKILL cannot be caught, and a new file content has a name from the link
// that names it until the rename that puts it in place. While files are
// written, a small child process of qelm's own, in a session of its own,
// holds the other end of a socket: the writer sends it the temporary names
// before creating them, and a word once none of them exists. When the socket
// closes without the run saying it ended (the process was killed), the
// helper removes the names still pending, then exits.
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

// Sends absolute `paths` that are about to be created, in one message.
void watch_names(std::span<const std::string> paths);

// Sends that none of the names sent so far exists any more (each was
// renamed or removed).
void forget_names();

// Closes the socket and waits for the helper to end.
void stop_watching();

}  // namespace qelm
