// Shell completion scripts for qelm, built from the command line's words.
// Pure: no I/O.
#pragma once

#include <string>
#include <vector>

#include "cli/cli.hpp"

namespace qelm {

// The script for `shell` that completes the subcommands, each one's options,
// the bump targets, the shells, the --format values and -C's directory.
// bash: `source <(qelm completions bash)`; zsh: `source <(qelm completions
// zsh)` after compinit; fish: `qelm completions fish | source`.
std::string completion_script(Shell shell, const std::vector<CommandWords>& words);

}  // namespace qelm
