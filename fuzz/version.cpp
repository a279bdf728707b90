// Version texts of any bytes through validation, casting, the per-file policy
// and every bump target. A cast is checked against validation: it gives the
// text unchanged for any and python, and a valid simple version (with, for
// semver, a pre-release that validates whenever its number can) for the others.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "bump/increment.hpp"
#include "bump/policy.hpp"
#include "cast/cast.hpp"
#include "check.hpp"
#include "version/validate.hpp"

namespace {

using namespace qelm;
using fuzz::require;

constexpr FileKind kinds[] = {FileKind::any, FileKind::simple, FileKind::python, FileKind::semver};
// The release targets first: they end in major.minor.patch.
constexpr std::string_view components[] = {"major", "minor", "patch", "release", "alpha",
                                           "beta",  "rc",    "post",  "dev"};
constexpr std::size_t release_targets = 4;

bool is_valid(std::string_view version, FileKind kind) {
    return validate_version(version, kind).has_value();
}

// What the policy hands out for a file is valid for its flavour and comes
// back unchanged when handed in again; a valid text is never cast.
void check_per_file_form(std::string_view version, FileKind kind, OnInvalidVersion policy) {
    auto form = validate_or_cast(version, kind, policy, "f");
    if (!form) return;
    require(is_valid(*form, kind), "a per-file form is invalid for its flavour");
    auto again = validate_or_cast(*form, kind, policy, "f");
    require(again && *again == *form, "a per-file form changes when handed in again");
    if (policy == OnInvalidVersion::error || is_valid(version, kind))
        require(*form == version, "a valid version was changed");
}

// Identifiers of a semver pre-release, read plainly: pieces between dots,
// each non-empty and of ASCII letters, digits and "-".
bool is_identifier_list(std::string_view text) {
    std::size_t piece = 0;
    for (char c : text) {
        if (c == '.') {
            if (piece == 0) return false;
            piece = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
            ++piece;
        } else {
            return false;
        }
    }
    return piece > 0;
}

void check_cast(std::string_view version, FileKind kind) {
    auto cast = cast_version(version, kind);
    if (kind == FileKind::any || kind == FileKind::python)
        require(cast && *cast == version, "a cast to any or python changed the text");
}

// Casts to simple and semver share everything up to the release: the same
// texts fail, and a semver cast is the simple one, which validates in both
// flavours, with at most a pre-release tag and its number after it. The
// only semver cast that does not validate is one whose number (taken as it
// stands) is not an identifier list, such as the empty one of 1.0.0a.
void check_simple_and_semver_casts(std::string_view version) {
    auto simple = cast_version(version, FileKind::simple);
    auto semver = cast_version(version, FileKind::semver);
    require(simple.has_value() == semver.has_value(), "only one of simple and semver casts");
    if (!simple) return;
    require(is_valid(*simple, FileKind::simple), "a cast to simple is not simple");
    require(is_valid(*simple, FileKind::semver), "a release cast is not semver");
    require(semver->starts_with(*simple), "a semver cast has another release");
    std::string_view tag = std::string_view(*semver).substr(simple->size());
    if (tag.empty()) return;
    std::string_view number;
    for (std::string_view start : {"-alpha.", "-beta.", "-rc."})
        if (tag.starts_with(start)) number = tag.substr(start.size());
    require(number.data() != nullptr, "a semver cast has an unknown tag");
    require(number.empty() || std::isdigit(static_cast<unsigned char>(number[0])),
            "a pre-release number that does not start with a digit");
    require(is_valid(*semver, FileKind::semver) == is_identifier_list(number),
            "a semver cast validates other than its number says");
}

// A component target builds the new version from numbers alone: the release
// targets give major.minor.patch, the others a Python version. Any other
// target is the new version as it stands.
void check_bump(std::string_view current) {
    for (std::size_t i = 0; i < std::size(components); ++i) {
        auto next = bump_version(current, components[i]);
        if (!next) continue;
        if (i < release_targets)
            require(is_valid(*next, FileKind::simple), "a release bump is not simple");
        else
            require(is_valid(*next, FileKind::python), "a pre-release bump is not python");
    }
    if (std::ranges::find(components, current) != std::end(components)) return;
    auto explicit_target = bump_version("1.2.3", current);
    require(explicit_target && *explicit_target == current, "an explicit target was altered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view version(reinterpret_cast<const char*>(data), size);
    for (FileKind kind : kinds) {
        check_cast(version, kind);
        check_per_file_form(version, kind, OnInvalidVersion::error);
        check_per_file_form(version, kind, OnInvalidVersion::cast);
    }
    check_simple_and_semver_casts(version);
    check_bump(version);
    return 0;
}
