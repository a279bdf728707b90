// Loading the configuration from the first usable source, in precedence
// order: qelm.toml, pyproject.toml's [tool.qelm], package.json's "qelm",
// Cargo.toml's [package.metadata.qelm], each the nearest one upward from the
// current working directory. Nothing is cached; every call reads again.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"
#include "config/source_report.hpp"

namespace qelm {

// Nothing when no source gives a usable record. A source that cannot be
// read because the process or the system has too many files open is not
// passed over: "Failed to read {path}: Too many open files".
Result<std::optional<Config>> load_configuration();

// The configuration and the file it was read from.
struct LoadedConfig {
    Config config;
    std::filesystem::path source;
};
Result<std::optional<LoadedConfig>> load_configuration_with_source();

// Each source in precedence order, read again and explained: the first
// usable one is `used`, a later usable one `shadowed`.
std::vector<SourceReport> explain_sources();

}  // namespace qelm
