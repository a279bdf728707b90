/*
 * Decodes one UTF-8 sequence at a time and encodes code points back into UTF-8. next_utf8 asks
 * lead_of for the sequence length and the narrower range its second byte needs, and every later
 * byte must be 80..BF. Decoding stops at the first byte that does not fit, so the length returned
 * is that of the maximal subpart.
 */
#include "common/utf8.hpp"

namespace qelm {
namespace {

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The range the second byte must fall in after `lead`; other continuation
// bytes are always 80..BF (Table 3-7 of the Unicode Standard).
struct Lead {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

Lead lead_of(unsigned char c) {
    if (in(c, 0xC2, 0xDF)) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    // Limiting ED's second byte to 80..9F rejects the surrogates D800..DFFF, just as E0 and F0
    // raise the floor against overlong forms and F4 caps values at U+10FFFF.
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (in(c, 0xE1, 0xEF)) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (in(c, 0xF1, 0xF3)) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

Utf8Step next_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (p[0] < 0x80) return {1, p[0], true};
    Lead lead = lead_of(p[0]);
    if (lead.length == 0) return {1, 0, false};
    // Keeps the payload bits of the lead byte: for length 2, 0x7F >> 2 = 0x1F keeps five bits.
    char32_t c = p[0] & (0x7F >> lead.length);
    for (std::size_t k = 1; k < lead.length; ++k) {
        // Running out of text counts as a misfit, so E4 B8 at the end of the text passes k = 1 and
        // returns length 2 at k = 2.
        bool fits = k < text.size() &&
                    (k == 1 ? in(p[k], lead.low, lead.high) : in(p[k], 0x80, 0xBF));
        if (!fits) return {k, 0, false};  // the maximal subpart ends here
        c = (c << 6) | (p[k] & 0x3F);
    }
    return {lead.length, c, true};
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace qelm
