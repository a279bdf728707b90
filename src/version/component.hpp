// Reading version texts piece by piece: the component number shared by every
// flavour, splitting at dots, and the ASCII character classes the rules use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qelm {

// An optional single leading "+", then one or more ASCII digits and nothing
// else, with a value of at most 4294967295 (leading zeros allowed).
std::optional<std::uint32_t> parse_component(std::string_view text);

// Splits at every "." and keeps empty pieces: "" is one empty piece, "1.2."
// ends with an empty one.
std::vector<std::string_view> split_at_dots(std::string_view text);

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alnum(char c) { return is_ascii_digit(c) || is_ascii_letter(c); }

// True when every character of `text` passes `test` (also for the empty text).
template <class Test>
constexpr bool all_chars(std::string_view text, Test test) {
    for (char c : text)
        if (!test(c)) return false;
    return true;
}

// True when every "."-separated piece of `text` is non-empty and made only of
// characters that pass `test` (so the empty text fails: it is one empty piece).
template <class Test>
bool every_piece(std::string_view text, Test test) {
    for (std::string_view piece : split_at_dots(text))
        if (piece.empty() || !all_chars(piece, test)) return false;
    return true;
}

// Length of the run of ASCII digits that starts `text`.
std::size_t digit_run(std::string_view text);

// The text between the first "!" and the first "+" after it: the epoch and
// the local label (or build metadata) dropped, whatever they hold.
std::string_view strip_epoch_and_local(std::string_view text);

// Reads the first three pieces as component numbers labelled major, minor,
// patch, in that order; the first failing piece gives
// "Invalid {label}{wording}{piece}". Needs at least three pieces.
Result<std::array<std::uint32_t, 3>> read_release_numbers(std::span<const std::string_view> pieces,
                                                          std::string_view wording);

// Exactly three "."-separated component numbers. Fails with
// "Invalid {name}: {text}. Expected format: major.minor.patch" for another
// number of pieces, else "Invalid {label}{wording}{piece}" for the first bad one.
Result<void> check_major_minor_patch(std::string_view text, std::string_view name,
                                     std::string_view wording);

inline constexpr std::string_view empty_version_message = "Version string cannot be empty";

}  // namespace qelm
