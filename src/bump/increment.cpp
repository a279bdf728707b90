/*
 * Works out the next version from the current one and a target. A target outside the nine
 * component names is returned unchanged as the new version. Otherwise decompose lowercases the
 * current version, strips its epoch and local part, and cuts off the dev, post and pre-release
 * stages one after another, narrowing the same string_view each time. The release numbers are read
 * from what is left, and construct builds the new text from those parts. A number that would pass
 * the largest uint32 fails the bump instead of wrapping.
 */
#include "bump/increment.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/text.hpp"
#include "version/component.hpp"
#include "version/marker.hpp"

namespace qelm {
namespace {

constexpr auto npos = std::string_view::npos;

struct PreRelease {
    std::string_view name;  // "alpha", "beta" or "rc"
    std::uint32_t number = 0;
};

// The current version taken apart; lives for one call.
struct VersionParts {
    std::array<std::uint32_t, 3> release{};  // major, minor, patch
    std::optional<PreRelease> pre_release;
    std::optional<std::uint32_t> post;
    std::optional<std::uint32_t> dev;
};

// Cuts `text` at the first `dotted` marker, else at the first `bare` one, and
// reads everything after the marker as its number (0 when unreadable).
std::optional<std::uint32_t> take_release_stage(std::string_view& text, std::string_view dotted,
                                                std::string_view bare) {
    // The dotted form is tried first, so that "1.0.dev5" is cut before the dot and leaves "1.0"
    // rather than "1.0.".
    std::string_view marker = dotted;
    std::size_t at = text.find(dotted);
    if (at == npos) {
        marker = bare;
        at = text.find(bare);
    }
    if (at == npos) return std::nullopt;
    // Everything after the marker is read as the number: "1.0.dev5" gives 5 and leaves "1.0".
    std::uint32_t number = parse_component(text.substr(at + marker.size())).value_or(0);
    text = text.substr(0, at);
    return number;
}

struct AttachedMarker {
    std::string_view marker;
    std::string_view name;
};

// Each full word comes before its one-letter form. If "a" were tried first, "1.0alpha2" would
// match the "a" of "alpha", leave "lpha2" with no leading digits, and give alpha 0.
constexpr AttachedMarker attached_markers[] = {
    {"alpha", "alpha"}, {"beta", "beta"}, {"preview", "rc"}, {"rc", "rc"},
    {"a", "alpha"},     {"b", "beta"},    {"c", "rc"},
};

// The first marker, in table order, whose first occurrence follows "." or a
// digit; its number is the digit run right after it (0 when absent or too large).
std::optional<PreRelease> take_attached_pre_release(std::string_view& text) {
    for (const AttachedMarker& m : attached_markers) {
        auto at = counting_occurrence(text, m.marker, AtStart::never);
        if (!at) continue;
        std::string_view after = text.substr(*at + m.marker.size());
        // Only the leading digits count, so "1.0b2" reads as beta 2.
        std::uint32_t number = parse_component(after.substr(0, digit_run(after))).value_or(0);
        text = text.substr(0, *at);
        return PreRelease{m.name, number};
    }
    return std::nullopt;
}

// Cuts `text` at its first "-"; a word alpha, beta or rc right after it gives
// the pre-release, numbered by the rest after any leading dots (0 when unreadable).
std::optional<PreRelease> take_hyphenated_pre_release(std::string_view& text) {
    std::size_t dash = text.find('-');
    if (dash == npos) return std::nullopt;
    std::string_view rest = text.substr(dash + 1);
    text = text.substr(0, dash);
    for (std::string_view word : {"alpha", "beta", "rc"}) {
        if (!rest.starts_with(word)) continue;
        rest.remove_prefix(word.size());
        // Dots after the word are skipped: "1.0.0-beta.2" gives beta 2 and leaves "1.0.0". A dash
        // followed by any other word still cuts the text but sets no pre-release.
        rest.remove_prefix(std::min(rest.find_first_not_of('.'), rest.size()));
        return PreRelease{word, parse_component(rest).value_or(0)};
    }
    return std::nullopt;
}

Result<VersionParts> decompose(std::string_view current) {
    const std::string lowered = lower_unicode(current);
    std::string_view text = strip_epoch_and_local(lowered);
    VersionParts parts;
    // Each cut drops everything after its marker, so the order matters. Dev comes last in
    // "1.0.post2.dev3", so it is taken first, leaving "1.0.post2" and then "1.0".
    parts.dev = take_release_stage(text, ".dev", "dev");
    parts.post = take_release_stage(text, ".post", "post");
    parts.pre_release = take_attached_pre_release(text);
    // A hyphenated pre-release replaces an attached one found earlier.
    if (auto hyphenated = take_hyphenated_pre_release(text)) parts.pre_release = hyphenated;

    // Missing release numbers count as 0, so "1.2" is read as 1.2.0.
    auto pieces = split_at_dots(text);
    while (pieces.size() < 3) pieces.push_back("0");
    auto release = read_release_numbers(pieces, " version: ");
    if (!release) return fail(release.error());
    parts.release = *release;
    return parts;
}

// value + 1, refused instead of wrapping around.
Result<std::uint32_t> next(std::uint32_t value, std::string_view what) {
    // Checking before adding keeps 4294967295 + 1 from wrapping to 0.
    if (value == std::numeric_limits<std::uint32_t>::max())
        return fail("Cannot increment " + std::string(what) + ": " + std::to_string(value) +
                    " is the largest value");
    return value + 1;
}

std::string dotted(std::uint32_t major, std::uint32_t minor, std::uint32_t patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string_view short_marker(std::string_view name) {
    if (name == "alpha") return "a";
    if (name == "beta") return "b";
    return "rc";
}

// M.N.P followed by the pre-release text, when there is one.
std::string release_with_pre(const VersionParts& p) {
    std::string text = dotted(p.release[0], p.release[1], p.release[2]);
    if (p.pre_release)
        text +=
            std::string(short_marker(p.pre_release->name)) + std::to_string(p.pre_release->number);
    return text;
}

Result<std::string> next_pre_release(const VersionParts& p, std::string_view name) {
    std::uint32_t k = 1;
    // Repeating the current stage counts on: "1.2.3rc1" with rc gives "1.2.3rc2". A different
    // stage starts at 1: with beta it gives "1.2.3b1". Post and dev parts are dropped.
    if (p.pre_release && p.pre_release->name == name) {
        auto n = next(p.pre_release->number, std::string(name) + " number");
        if (!n) return fail(n.error());
        k = *n;
    }
    return dotted(p.release[0], p.release[1], p.release[2]) + std::string(short_marker(name)) +
           std::to_string(k);
}

Result<std::string> next_post(const VersionParts& p) {
    // A post-release keeps the pre-release and drops any dev part: "1.2.3rc1.dev2" gives
    // "1.2.3rc1.post1".
    auto k = p.post ? next(*p.post, "post-release number") : 1;
    if (!k) return fail(k.error());
    return release_with_pre(p) + ".post" + std::to_string(*k);
}

Result<std::string> next_dev(const VersionParts& p) {
    auto k = p.dev ? next(*p.dev, "development release number") : 1;
    if (!k) return fail(k.error());
    // A dev release keeps the post number as it is: "1.2.3.post1" gives "1.2.3.post1.dev1".
    std::string post = p.post ? ".post" + std::to_string(*p.post) : "";
    return release_with_pre(p) + post + ".dev" + std::to_string(*k);
}

Result<std::string> next_release_number(const VersionParts& p, std::size_t index) {
    constexpr std::string_view names[3] = {"major version", "minor version", "patch version"};
    auto n = next(p.release[index], names[index]);
    if (!n) return fail(n.error());
    auto release = p.release;
    release[index] = *n;
    // Lower numbers go back to 0 and every suffix is dropped: "1.2.3rc1" bumped at minor gives
    // "1.3.0".
    std::fill(release.begin() + static_cast<std::ptrdiff_t>(index) + 1, release.end(), 0u);
    return dotted(release[0], release[1], release[2]);
}

Result<std::string> construct(const VersionParts& p, std::string_view target) {
    if (target == "major") return next_release_number(p, 0);
    if (target == "minor") return next_release_number(p, 1);
    // A pre-release, post or development version is released, not incremented.
    bool suffixed = p.pre_release || p.post || p.dev;
    // "1.2.3" becomes "1.2.4", but "1.2.3.dev4" only loses its suffix and becomes "1.2.3".
    if (target == "patch" && !suffixed) return next_release_number(p, 2);
    if (target == "patch" || target == "release")
        return dotted(p.release[0], p.release[1], p.release[2]);
    if (target == "post") return next_post(p);
    if (target == "dev") return next_dev(p);
    // Only alpha, beta and rc reach this point, since is_component lets no other name through.
    return next_pre_release(p, target);
}

bool is_component(std::string_view target) {
    constexpr std::string_view components[] = {"major", "minor", "patch", "release", "alpha",
                                               "beta",  "rc",    "post",  "dev"};
    return std::ranges::find(components, target) != std::end(components);
}

}  // namespace

Result<std::string> bump_version(std::string_view current, std::string_view target) {
    // An unknown target is used as the new version itself, and the current version is not parsed
    // at all.
    if (!is_component(target)) return std::string(target);
    auto parts = decompose(current);
    if (!parts) return fail(parts.error());
    return construct(*parts, target);
}

}  // namespace qelm
