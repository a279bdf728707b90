/*
 * Gives the current and next versions as the git texts show them: unchanged without a
 * template-kind, otherwise each in that flavour, with the first failure reported by in_flavour.
 */
#include "bump/template_versions.hpp"

#include "bump/policy.hpp"

namespace qelm {
namespace {

Result<std::string> in_flavour(std::string_view version, FileKind kind) {
    // The cast policy is always used here, whatever on_invalid_version the files use.
    auto form = form_in(version, kind, OnInvalidVersion::cast);
    if (form) return std::move(*form);
    const FormError& e = form.error();
    // A still-invalid cast is shown by its text, and other failures give their reason.
    return fail("Cannot write version '" + std::string(version) + "' in the git texts as " +
                std::string(flavour_name(kind)) + " (template-kind): " +
                (e.why == NoForm::still_invalid ? "the cast " + e.cast + " is still invalid"
                                                : e.reason));
}

}  // namespace

Result<TemplateVersions> template_versions(const GitConfig& git, std::string_view current,
                                           std::string_view next) {
    if (!git.template_kind) return TemplateVersions{std::string(current), std::string(next)};
    auto from = in_flavour(current, *git.template_kind);
    if (!from) return fail(from.error());
    auto to = in_flavour(next, *git.template_kind);
    if (!to) return fail(to.error());
    return TemplateVersions{std::move(*from), std::move(*to)};
}

}  // namespace qelm
