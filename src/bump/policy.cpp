/*
 * Gives a version's form in a file's flavour and turns failures into messages. form_in tags each
 * failure with a NoForm reason, and validate_or_cast maps those reasons to text naming the
 * version, the file and its flavour.
 */
#include "bump/policy.hpp"

#include "cast/cast.hpp"
#include "version/validate.hpp"

namespace qelm {
namespace {

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// " for file '{src}' (kind: {Flavour}): {reason}"
std::string for_file(const std::filesystem::path& src, FileKind kind, std::string_view reason) {
    // For example, " for file 'VERSION' (kind: Python): " followed by the reason.
    return " for file " + in_quotes(src.string()) + " (kind: " + std::string(flavour_name(kind)) +
           "): " + std::string(reason);
}

}  // namespace

std::expected<std::string, FormError> form_in(std::string_view version, FileKind kind,
                                              OnInvalidVersion policy) {
    auto valid = validate_version(version, kind);
    if (valid) return std::string(version);  // a valid text is never cast
    // Under the error policy no cast is tried.
    if (policy == OnInvalidVersion::error)
        return std::unexpected(FormError{NoForm::invalid, valid.error(), {}});
    auto cast = cast_version(version, kind);
    if (!cast) return std::unexpected(FormError{NoForm::cannot_cast, cast.error(), {}});
    // The cast is checked again because it need not be valid, and a failure carries the cast so
    // the message can show it.
    auto recheck = validate_version(*cast, kind);
    if (!recheck)
        return std::unexpected(FormError{NoForm::still_invalid, recheck.error(), *cast});
    return std::move(*cast);
}

Result<std::string> validate_or_cast(std::string_view version, FileKind kind,
                                     OnInvalidVersion policy, const std::filesystem::path& src) {
    auto form = form_in(version, kind, policy);
    if (form) return std::move(*form);
    const FormError& e = form.error();
    switch (e.why) {
        case NoForm::invalid:
            return fail("Invalid version " + in_quotes(version) + for_file(src, kind, e.reason));
        case NoForm::cannot_cast:
            return fail("Cannot cast version " + in_quotes(version) +
                        for_file(src, kind, e.reason));
        // Falls through to the message below, which quotes the cast rather than the input.
        case NoForm::still_invalid: break;
    }
    return fail("Casted version " + in_quotes(e.cast) + " is still invalid" +
                for_file(src, kind, e.reason));
}

}  // namespace qelm
