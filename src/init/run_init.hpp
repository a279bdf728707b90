// The `init` command: proposes a qelm.toml for a project without
// configuration and writes it only when confirmed (or with --yes).
#pragma once

namespace qelm {

// Prints what it finds and does; the exit status.
int run_init(bool yes);

}  // namespace qelm
