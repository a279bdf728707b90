// Finding where a version's suffix starts: a marker counts only where it
// follows the release numbers, that is right after "." or an ASCII digit.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace qelm {

// Whether an occurrence at position 0 counts.
enum class AtStart : bool { never, counts };

// Position of the first occurrence of `marker` in `text` when that occurrence
// counts: right after "." or an ASCII digit, or at position 0 when `at_start`
// says so. Later occurrences are never tried.
std::optional<std::size_t> counting_occurrence(std::string_view text, std::string_view marker,
                                               AtStart at_start);

// The lowest position among the counting first occurrences of `markers`
// (position 0 counts), or nothing when none counts.
std::optional<std::size_t> earliest_counting(std::string_view text,
                                             std::initializer_list<std::string_view> markers);

}  // namespace qelm
