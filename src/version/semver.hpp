// Flavour `semver`: major.minor.patch[-pre-release][+build].
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<void> validate_semver(std::string_view version);

}  // namespace qelm
