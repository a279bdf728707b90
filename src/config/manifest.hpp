// Reading the configuration out of a manifest's text: the record under
// `config_keys`, with the manifest's version under `version_keys` as the
// current version when the record has none. Nothing when the text does not
// parse, a step is missing, or the record does not read.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "config/config.hpp"

namespace qelm {

using KeyPath = std::initializer_list<std::string_view>;

std::optional<Config> config_from_toml_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys);
std::optional<Config> config_from_json_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys);

}  // namespace qelm
