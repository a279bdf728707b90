// The rules of each version flavour other than `any`.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version);
Result<void> validate_semver(std::string_view version);
Result<void> validate_python(std::string_view version);

inline constexpr std::string_view empty_version_message = "Version string cannot be empty";

}  // namespace qelm
