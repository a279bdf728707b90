// Flavour `python`: [epoch!]release[pre-release][.post][.dev][+local].
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace qelm {

Result<void> validate_python(std::string_view version);

}  // namespace qelm
