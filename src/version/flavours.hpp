// The rules of each version flavour other than `any`.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version);
Result<void> validate_semver(std::string_view version);
Result<void> validate_python(std::string_view version);

// Exactly three "."-separated component numbers. Fails with
// "Invalid {name}: {text}. Expected format: major.minor.patch" for another
// number of pieces, else "Invalid {label}{wording}{piece}" for the first bad one.
Result<void> check_major_minor_patch(std::string_view text, std::string_view name,
                                     std::string_view wording);

inline constexpr std::string_view empty_version_message = "Version string cannot be empty";

}  // namespace qelm
