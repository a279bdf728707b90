// Reading the configuration out of TOML text: a qelm.toml document, or the
// record inside a manifest (pyproject.toml, Cargo.toml). The TOML reader stays
// inside config/; callers hand over text. Failure texts are never shown to
// users: a failed source is passed over.
#pragma once

#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"
#include "config/key_path.hpp"
#include "config/source_report.hpp"

namespace qelm {

// The whole document as the record.
Result<Config> config_from_toml_text(std::string_view text);

// The record under `config_keys`, with the manifest's version under
// `version_keys` as the current version when the record has none. Nothing
// when the text does not parse, a step is missing, or the record does not read.
// The same reading, explained: why the source would be passed over, or the
// keys in its record that nothing reads. `config_keys` is empty for qelm.toml.
SourceReading read_toml_source(std::string_view text, KeyPath config_keys);

std::optional<Config> config_from_toml_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys);

}  // namespace qelm
