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
std::optional<Config> load_configuration();

// The configuration and the file it was read from.
struct LoadedConfig {
    Config config;
    std::filesystem::path source;
};
std::optional<LoadedConfig> load_configuration_with_source();

}  // namespace qelm
