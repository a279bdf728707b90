// Running the repository's pre-commit hooks, with one retry.
#pragma once

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

Result<void> run_pre_commit_hooks(RunPreCommit policy);

}  // namespace qelm
