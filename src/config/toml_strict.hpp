// What TOML 1.1.0 refuses but the TOML reader, with its unreleased features
// on, takes: hexadecimal floats (0x1.8p1). Found through the source position
// the reader keeps for every value. (Bare keys are held to 1.1.0 by the
// reader itself, see toml_library.hpp.)
#pragma once

#include <string_view>

#include "common/result.hpp"
#include "config/toml_library.hpp"

namespace qelm {

// Fails when a float of `table`, parsed from `text`, is written in hexadecimal.
Result<void> check_toml_1_1(const toml::table& table, std::string_view text);

}  // namespace qelm
