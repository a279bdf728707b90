// The `config` display of a loaded configuration reads back as the same
// configuration.
#pragma once

#include <cstdint>
#include <limits>

#include "check.hpp"
#include "config/config.hpp"
#include "config/read_toml.hpp"
#include "cli/show_config.hpp"

namespace qelm::fuzz {

inline void require_round_trip(const Config& config) {
    // TOML integers stop at 2^63 - 1, while a context-lines read from JSON
    // may go up to 2^64 - 1: such a value is shown but cannot be read back.
    constexpr auto toml_max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (config.context_lines && *config.context_lines > toml_max) return;
    auto back = config_from_toml_text(config_to_toml(config));
    require(back.has_value(), "the config display does not read back");
    require(*back == config, "the config display reads back as another configuration");
}

}  // namespace qelm::fuzz
