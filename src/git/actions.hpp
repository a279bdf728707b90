// The configured git steps after a bump, and the pull request.
#pragma once

#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"
#include "git/plan.hpp"

namespace qelm {

Result<void> validate_git_actions(const GitConfig& git);

// Runs the planned steps in order; the first failure ends the run and
// nothing done before is undone.
Result<void> run_git_steps(const std::vector<GitStep>& steps);

}  // namespace qelm
