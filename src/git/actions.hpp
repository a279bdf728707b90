// The configured git steps after a bump, and the pull request.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

Result<void> validate_git_actions(const GitConfig& git);
std::string expand_template(std::string_view tmpl, std::string_view current_version,
                            std::string_view new_version);
Result<void> run_git_actions(const GitConfig& git, std::string_view current_version,
                             std::string_view new_version, bool force,
                             const std::vector<std::filesystem::path>& changed_files);

}  // namespace qelm
