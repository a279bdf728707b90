// Reading a Config record from a parsed TOML table, a JSON value, or TOML text.
// Failure texts are never shown to users: a failed source is passed over.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// The TOML reader stays inside config/; callers hand over text or a JSON value.
Result<Config> config_from_toml_text(std::string_view text);
Result<Config> config_from_json(const nlohmann::json& value);

}  // namespace qelm
