#include "bump/template_versions.hpp"

#include "cast/cast.hpp"
#include "version/validate.hpp"

namespace qelm {
namespace {

Result<std::string> in_flavour(std::string_view version, FileKind kind) {
    if (validate_version(version, kind)) return std::string(version);
    auto cast = cast_version(version, kind);
    if (cast && validate_version(*cast, kind)) return cast;
    return fail("Cannot write version '" + std::string(version) + "' in the git texts as " +
                std::string(flavour_name(kind)) + " (template-kind): " +
                (cast ? "the cast " + *cast + " is still invalid" : cast.error()));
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
