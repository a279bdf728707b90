// The bump command from the version arithmetic to the end of the git workflow.
#pragma once

#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// After Ctrl+C (see common/interrupt.hpp) it stops at its next safe point and
// its error is the one line that says how far it got.
Result<void> run_bump(const Config& config, std::string_view target, bool force, bool yes);

}  // namespace qelm
