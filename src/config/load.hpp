// Loading the configuration from the first usable source, in precedence
// order: qelm.toml, pyproject.toml's [tool.qelm], package.json's "qelm",
// Cargo.toml's [package.metadata.qelm], each the nearest one upward from the
// current working directory. Nothing is cached; every call reads again.
#pragma once

#include <filesystem>
#include <optional>

#include "config/config.hpp"

namespace qelm {

// Nothing when no source gives a usable record.
std::optional<Config> load_configuration();

// The configuration and the file it was read from.
struct LoadedConfig {
    Config config;
    std::filesystem::path source;
};
std::optional<LoadedConfig> load_configuration_with_source();

}  // namespace qelm
