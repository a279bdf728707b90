// Decoding UTF-8 one sequence at a time, as the Unicode Standard recommends
// for ill-formed input: each maximal subpart of an ill-formed sequence (the
// longest start of a well-formed sequence, or one byte) counts as one error.
// Python's errors="replace" and ICU's U8_NEXT read bytes the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qelm {

// One sequence at the front of a text.
struct Utf8Step {
    std::size_t length = 0;     // bytes taken, at least 1 for a non-empty text
    char32_t code_point = 0;    // meaningful only when `valid`
    bool valid = false;
};

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The sequence at the front of `text`, which must not be empty.
Utf8Step next_utf8(std::string_view text);
// Appends `c` (at most U+10FFFF) in the UTF-8 byte pattern; a surrogate
// comes out in its three-byte form, which is not valid UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace qelm
