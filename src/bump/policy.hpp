// The per-file form of a version: the text itself when valid for the file's
// flavour, else an error or its cast, by the on-invalid-version policy.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// Why a version has no form in a flavour: not valid there (`reason` from the
// flavour's check), no cast (`reason` from the cast), or a cast (`cast`)
// still not valid (`reason` from the check again).
enum class NoForm { invalid, cannot_cast, still_invalid };
struct FormError {
    NoForm why;
    std::string reason;
    std::string cast;
};

// The text itself when valid for `kind`, else with `policy` cast its cast,
// valid again.
std::expected<std::string, FormError> form_in(std::string_view version, FileKind kind,
                                              OnInvalidVersion policy);

Result<std::string> validate_or_cast(std::string_view version, FileKind kind,
                                     OnInvalidVersion policy, const std::filesystem::path& src);

}  // namespace qelm
