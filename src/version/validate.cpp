/*
 * Sends a version text to the validator of its file flavour and returns that validator's result
 * unchanged.
 */
#include "version/validate.hpp"

#include "version/python.hpp"
#include "version/semver.hpp"
#include "version/simple.hpp"

namespace qelm {

Result<void> validate_version(std::string_view version, FileKind kind) {
    switch (kind) {
        case FileKind::simple: return validate_simple(version);
        case FileKind::semver: return validate_semver(version);
        case FileKind::python: return validate_python(version);
        // Flavour `any` sets no rule, so every text passes, even an empty one.
        case FileKind::any: break;
    }
    return {};
}

}  // namespace qelm
