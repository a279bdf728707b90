// The bump command from the version arithmetic to the end of the git workflow.
#pragma once

#include <optional>
#include <string_view>

#include "bump_command/dry_run.hpp"
#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// After Ctrl+C (see common/interrupt.hpp) it stops at its next safe point and
// its error is the one line that says how far it got.
// With `dry_run` it stops once it knows everything the bump would do (every
// check before writing passed), prints that report in the format given, and
// writes and runs nothing.
Result<void> run_bump(const Config& config, std::string_view target, bool force, bool yes,
                      std::optional<ReportFormat> dry_run = std::nullopt);

}  // namespace qelm
