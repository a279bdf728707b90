// Best-effort rewriting of a version text into a flavour's shape.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

Result<std::string> cast_version(std::string_view version, FileKind kind);

}  // namespace qelm
