// The text of the qelm.toml `init` proposes, and its check: the text must
// read back, with qelm's own reader, as the configuration it was made from.
// Pure: no I/O.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"
#include "init/propose.hpp"

namespace qelm {

// The configuration the proposal means: one `default-kind` where every file
// shares a flavour, else a `kind` on each file; `cast` where a file is
// semver; no git steps outside a repository.
Config proposal_config(const Proposal& proposal);

// A TOML string holding `text`, in the plainest form that can: "..." without
// escapes, else a literal string ('...' or '''...'''), else "..." with escapes.
std::string toml_string(std::string_view text);

// The proposal as the text of a qelm.toml that lists itself.
std::string proposal_toml(const Proposal& proposal);

// Fails when `text` does not read back as `config`.
Result<void> read_back(std::string_view text, const Config& config);

}  // namespace qelm
