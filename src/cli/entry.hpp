// One run of the command-line tool.
#pragma once

#include <string>
#include <vector>

namespace qelm {

// Parses `args` (program path first), loads the configuration and runs the
// command. Returns 0 on success, 1 when the command failed. Help, version and
// parse errors end the process here with status 0 or 2.
int run_cli(const std::vector<std::string>& args);

}  // namespace qelm
