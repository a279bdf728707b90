// Flavour `simple`: exactly three component numbers.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version);

}  // namespace qelm
