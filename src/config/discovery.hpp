// Where the configuration and the project root are found, walking upward from
// the current working directory. Nothing is cached; every call walks again.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "config/config.hpp"

namespace qelm {

std::optional<std::filesystem::path> find_upward(std::string_view name);
std::optional<std::filesystem::path> find_git_root();
std::optional<std::filesystem::path> find_project_root();

}  // namespace qelm
