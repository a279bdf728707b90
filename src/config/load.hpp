// Loading the configuration from the first usable source, in precedence
// order: qelm.toml, pyproject.toml's [tool.qelm], package.json's "qelm",
// Cargo.toml's [package.metadata.qelm], each the nearest one upward from the
// current working directory. Nothing is cached; every call reads again.
#pragma once

#include <optional>

#include "config/config.hpp"

namespace qelm {

// Nothing when no source gives a usable record.
std::optional<Config> load_configuration();

}  // namespace qelm
