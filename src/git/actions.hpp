// The configured git steps after a bump, and the pull request.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"
#include "git/plan.hpp"

namespace qelm {

Result<void> validate_git_actions(const GitConfig& git);
// A tag or branch name that git would read as an option ("-") or a push
// would read as forced ("+"): "Invalid tag name '-x': it must not begin with '-'".
Result<void> check_name(std::string_view what, const std::string& name);
Result<void> run_git_actions(const GitConfig& git, std::string_view current_version,
                             std::string_view new_version, bool force,
                             const std::vector<std::filesystem::path>& changed_files);

}  // namespace qelm
