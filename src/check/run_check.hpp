// The `check` command: explains the configuration and the files, and says
// whether a bump could run. Reads, never writes.
#pragma once

#include <string>

#include "check/check_report.hpp"

namespace qelm {

// Everything `check` finds, from the current working directory.
CheckReport gather_check();

}  // namespace qelm
