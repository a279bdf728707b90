/*
 * Rewrites a version into the shape of a file kind: `any` and `python` take it unchanged, `simple`
 * gets "major.minor.patch", and the remaining kind gets that core followed by the tag semver_tag
 * makes from the suffix. The text is first lowered and stripped of epoch and local part. The
 * release ends where the earliest marker begins, and every dot-separated release piece must pass
 * parse_component, or the cast fails naming that piece.
 */
#include "cast/cast.hpp"

#include "cast/semver_tag.hpp"
#include "common/text.hpp"
#include "version/component.hpp"
#include "version/marker.hpp"

namespace qelm {
namespace {

// Where the release numbers end in the cast text.
std::size_t suffix_start(std::string_view text) {
    // When none of the markers occurs, the whole text is taken as the release.
    return earliest_counting(
               text, {"a", "b", "c", "alpha", "beta", "preview", "rc", ".post", ".dev", "-"})
        .value_or(text.size());
}

// "major.minor.patch" from the release pieces, missing ones "0", further ones
// checked and dropped; pieces are used as written.
Result<std::string> release_core(std::string_view cast_text, std::string_view release,
                                 FileKind kind) {
    auto pieces = split_at_dots(release);
    for (std::string_view piece : pieces)
        if (!parse_component(piece))
            return fail("Cannot cast '" + std::string(cast_text) + "' to " +
                        (kind == FileKind::simple ? "simple version" : "semver") +
                        ": invalid part '" + std::string(piece) + "'");
    auto piece_or_zero = [&](std::size_t i) {
        return i < pieces.size() ? std::string(pieces[i]) : std::string("0");
    };
    return piece_or_zero(0) + "." + piece_or_zero(1) + "." + piece_or_zero(2);
}

}  // namespace

Result<std::string> cast_version(std::string_view version, FileKind kind) {
    if (kind == FileKind::any || kind == FileKind::python) return std::string(version);

    const std::string lowered = lower_unicode(version);
    std::string_view cast_text = strip_epoch_and_local(lowered);
    std::size_t start = suffix_start(cast_text);
    auto core = release_core(cast_text, cast_text.substr(0, start), kind);
    if (!core || kind == FileKind::simple) return core;
    return *core + semver_tag(cast_text.substr(start));
}

}  // namespace qelm
