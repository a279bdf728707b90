// Running the repository's pre-commit hooks, with one retry.
#pragma once

#include <optional>
#include <string>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// The hook runner the policy calls for ("prek" or "pre-commit"), nothing
// when the hooks are off or, unless required, not installed; an error when
// they are required and not installed. Probes each runner with --version.
Result<std::optional<std::string>> hook_runner(RunPreCommit policy);

Result<void> run_pre_commit_hooks(RunPreCommit policy);

}  // namespace qelm
