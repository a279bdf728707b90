// TOML text read as every TOML source of the configuration is read: the
// nesting bound, the TOML reader, then what TOML 1.1.0 refuses beyond it.
// Inside config/ only (and its tests): the TOML reader stays private here.
#pragma once

#include <string_view>

#include "common/result.hpp"
#include "config/toml_library.hpp"

namespace qelm {

// A syntax error reads "line 3, column 7: " and the reader's description.
Result<toml::table> parse_toml(std::string_view text);

}  // namespace qelm
