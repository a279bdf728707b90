#include "version/validate.hpp"

#include "version/component.hpp"
#include "version/flavours.hpp"

namespace qelm {

Result<void> validate_version(std::string_view version, FileKind kind) {
    switch (kind) {
        case FileKind::simple: return validate_simple(version);
        case FileKind::semver: return validate_semver(version);
        case FileKind::python: return validate_python(version);
        case FileKind::any: break;
    }
    return {};
}

Result<void> check_major_minor_patch(std::string_view text, std::string_view name,
                                     std::string_view wording) {
    auto pieces = split_at_dots(text);
    if (pieces.size() != 3)
        return fail("Invalid " + std::string(name) + ": " + std::string(text) +
                    ". Expected format: major.minor.patch");
    if (auto numbers = read_release_numbers(pieces, wording); !numbers)
        return fail(numbers.error());
    return {};
}

}  // namespace qelm
