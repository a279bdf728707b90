// The per-file form of a version: the text itself when valid for the file's
// flavour, else an error or its cast, by the on-invalid-version policy.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

Result<std::string> validate_or_cast(std::string_view version, FileKind kind,
                                     OnInvalidVersion policy, const std::filesystem::path& src);

}  // namespace qelm
