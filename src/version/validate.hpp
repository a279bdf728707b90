// Which version texts are valid for each file flavour.
#pragma once

#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// Success when `version` is valid for `kind`, otherwise the one message of the
// first failing check.
Result<void> validate_version(std::string_view version, FileKind kind);

}  // namespace qelm
