// The next version from the current one and a target (component or explicit).
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<std::string> bump_version(std::string_view current, std::string_view target);

}  // namespace qelm
