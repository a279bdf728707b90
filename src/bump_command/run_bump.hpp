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
// What the command line asks of a bump.
struct BumpRequest {
    std::string target = "patch";
    bool force = false;                   // -f: the tag and the pushes
    bool yes = false;                     // -y: no review
    std::optional<ReportFormat> dry_run;  // -n / --dry-run, with its --format
    bool allow_dirty = false;             // --allow-dirty: past git.require-clean
};

Result<void> run_bump(const Config& config, const BumpRequest& request);

}  // namespace qelm
