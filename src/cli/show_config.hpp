// The `config` command: the loaded configuration as a TOML document.
#pragma once

#include <string>

#include "config/config.hpp"

namespace qelm {

std::string config_to_toml(const Config& config);
void show_config(const Config& config);

}  // namespace qelm
