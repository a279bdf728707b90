// Which of two versions comes first by a flavour's own ordering: Python's
// release ordering for `python`, semantic-version precedence for `semver`,
// the three numbers for `simple`. `any` has no ordering. Pure.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

#include "config/config.hpp"

namespace qelm {

// How `a` stands to `b`: less when `a` comes first. Nothing when the flavour
// has no ordering or either text is not valid in it.
std::optional<std::strong_ordering> compare_versions(FileKind kind, std::string_view a,
                                                     std::string_view b);

}  // namespace qelm
