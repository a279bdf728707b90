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
    std::size_t length = 0;   // bytes taken, at least 1 for a non-empty text
    char32_t code_point = 0;  // meaningful only when `valid`
    bool valid = false;
};

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The sequence at the front of `text`, which must not be empty. Inline: the
// UTF-8 check of every file read goes through it once per character.
inline Utf8Step next_utf8(std::string_view text);
// Appends `c` (at most U+10FFFF) in the UTF-8 byte pattern; a surrogate
// comes out in its three-byte form, which is not valid UTF-8.
void append_utf8(std::string& out, char32_t c);

namespace utf8_detail {

inline bool in(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the sequence `lead` starts and the range its second byte must
// fall in; later bytes are always 80..BF (Table 3-7 of the Unicode Standard).
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

inline Lead lead_of(unsigned char c) {
    if (in(c, 0xC2, 0xDF)) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (in(c, 0xE1, 0xEF)) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (in(c, 0xF1, 0xF3)) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace utf8_detail

inline Utf8Step next_utf8(std::string_view text) {
    using utf8_detail::in;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (p[0] < 0x80) return {1, p[0], true};
    utf8_detail::Lead lead = utf8_detail::lead_of(p[0]);
    if (lead.length == 0) return {1, 0, false};
    char32_t c = p[0] & (0x7F >> lead.length);
    for (std::size_t k = 1; k < lead.length; ++k) {
        bool fits =
            k < text.size() && (k == 1 ? in(p[k], lead.low, lead.high) : in(p[k], 0x80, 0xBF));
        if (!fits) return {k, 0, false};  // the maximal subpart ends here
        c = (c << 6) | (p[k] & 0x3F);
    }
    return {lead.length, c, true};
}

}  // namespace qelm
