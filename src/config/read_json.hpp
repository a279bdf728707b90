// Reading the configuration out of JSON: the record inside package.json.
// Failure texts are never shown to users: a failed source is passed over.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "config/config.hpp"
#include "config/key_path.hpp"
#include "config/source_report.hpp"

namespace qelm {

// A parsed JSON value as the record.
Result<Config> config_from_json(const nlohmann::json& value);

// The record under `config_keys`, with the manifest's version under
// `version_keys` as the current version when the record has none. Nothing
// when the text does not parse, a step is missing, or the record does not read.
// The same reading, explained (see read_toml_source).
SourceReading read_json_source(std::string_view text, KeyPath config_keys);

std::optional<Config> config_from_json_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys);

}  // namespace qelm
