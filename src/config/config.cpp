/*
 * Maps the configuration enumerations to their spellings and back through name arrays indexed by
 * each enumerator's value, so every array must list its names in its enum's declaration order.
 * Printing indexes an array directly; parsing searches it.
 */
#include "config/config.hpp"

#include <array>

namespace qelm {
namespace {

template <class Enum, std::size_t N>
std::optional<Enum> parse_spelling(std::string_view text,
                                   const std::array<std::string_view, N>& names) {
    // A linear search suffices for arrays of at most six names; the index of the first exact,
    // case-sensitive match is cast to the enumerator.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, 4> kind_names{"any", "simple", "python", "semver"};
// Shares FileKind's order with kind_names and differs only in capitals.
constexpr std::array<std::string_view, 4> flavour_names{"Any", "Simple", "Python", "Semver"};
constexpr std::array<std::string_view, 2> policy_names{"error", "cast"};
constexpr std::array<std::string_view, 3> pre_commit_names{"enabled", "disabled", "when-present"};
constexpr std::array<std::string_view, 6> action_names{"add-all", "branch", "commit",
                                                       "tag",     "push",   "pr"};

}  // namespace

// The value must be a declared enumerator, since its number is used as the array index without a
// check.
std::string_view spelling(FileKind v) { return kind_names[static_cast<std::size_t>(v)]; }
std::string_view spelling(OnInvalidVersion v) { return policy_names[static_cast<std::size_t>(v)]; }
std::string_view spelling(RunPreCommit v) { return pre_commit_names[static_cast<std::size_t>(v)]; }
std::string_view spelling(ActionConfig v) { return action_names[static_cast<std::size_t>(v)]; }
std::string_view flavour_name(FileKind v) { return flavour_names[static_cast<std::size_t>(v)]; }

std::optional<FileKind> parse_file_kind(std::string_view t) {
    return parse_spelling<FileKind>(t, kind_names);
}
std::optional<OnInvalidVersion> parse_on_invalid_version(std::string_view t) {
    return parse_spelling<OnInvalidVersion>(t, policy_names);
}
std::optional<RunPreCommit> parse_run_pre_commit(std::string_view t) {
    return parse_spelling<RunPreCommit>(t, pre_commit_names);
}
std::optional<ActionConfig> parse_action(std::string_view t) {
    return parse_spelling<ActionConfig>(t, action_names);
}

}  // namespace qelm
