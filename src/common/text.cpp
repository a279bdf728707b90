/*
 * Checks and repairs UTF-8, lowercases and trims by Unicode rules, replaces substrings and quotes
 * words for a shell. The Unicode work repairs the input with to_valid_utf8 and decodes it with
 * code_points_of. It then works on code points and encodes them back with append_utf8. All-ASCII
 * input skips decoding where it can.
 */
#include "common/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/byte_search.hpp"
#include "common/unicode_data.hpp"
#include "common/utf8.hpp"

namespace qelm {

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Fast path over ASCII, eight bytes at a time.
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // No byte of the eight has its top bit set, so all are ASCII and are skipped together.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // At a lead byte, next_utf8 judges the whole sequence, and one ill-formed sequence fails
        // the text.
        Utf8Step step = next_utf8(text.substr(i));
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        Utf8Step step = next_utf8(text.substr(i));
        if (step.valid)
            result.append(text.substr(i, step.length));
        else
            result.append(replacement_character);  // one per maximal subpart
        i += step.length;
    }
    return result;
}

namespace {

// Input must already be valid UTF-8, as both callers make it with to_valid_utf8; step.valid is not
// looked at here.
std::u32string code_points_of(std::string_view valid) {
    std::u32string decoded;
    decoded.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        Utf8Step step = next_utf8(valid.substr(i));
        decoded += step.code_point;
        i += step.length;
    }
    return decoded;
}

// Whether a cased letter lies next to `at` in the direction `step` (-1 or 1),
// past any case-ignorable ones (a letter both cased and case-ignorable is
// passed over).
bool cased_letter_beside(const std::u32string& text, std::size_t at, int step) {
    // With step -1, at + step wraps around in size_t arithmetic past index 0, which fails i < size
    // and ends a leftward walk.
    for (std::size_t i = at + step; i < text.size(); i += step) {
        if (is_case_ignorable(text[i])) continue;
        return is_cased(text[i]);
    }
    return false;
}

// A capital sigma ending a word lowers to the final form.
bool is_final_sigma(const std::u32string& text, std::size_t at) {
    // In "ΟΔΟΣ" the last Σ has a cased letter before it and none after, so it lowers to the final
    // form ς.
    return text[at] == U'\u03A3' && cased_letter_beside(text, at, -1) &&
           !cased_letter_beside(text, at, 1);
}

}  // namespace

std::string lower_unicode(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII: only A to Z change, and no other case rule applies.
    if (ascii) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return result;
    }
    std::u32string decoded = code_points_of(to_valid_utf8(text));
    std::u32string lowered;
    lowered.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (is_final_sigma(decoded, i))
            lowered += U'\u03C2';
        else
            append_lower(lowered, decoded[i]);
    }
    std::string result;
    result.reserve(text.size());
    for (char32_t c : lowered) append_utf8(result, c);
    return result;
}

std::string trim_unicode(std::string_view text) {
    std::u32string decoded = code_points_of(to_valid_utf8(text));
    // Trimming works on code points, so invalid bytes have first become U+FFFD and count as
    // non-space.
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    while (begin < end && is_white_space(decoded[begin])) ++begin;
    while (end > begin && is_white_space(decoded[end - 1])) --end;
    std::string result;
    for (std::size_t i = begin; i < end; ++i) append_utf8(result, decoded[i]);
    return result;
}

void append_replaced(std::string& out, std::string_view text, std::string_view from,
                     std::string_view to) {
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = find_text(text, from, pos);
        // An empty `from` breaks at once and copies the text unchanged. Each search restarts after
        // the previous hit, so matches never overlap: "aaa" with "aa" gets one replacement.
        if (hit == std::string_view::npos || from.empty()) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    append_replaced(result, text, from, to);
    return result;
}

std::string shell_word(std::string_view text) {
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./:@%+=,").find(c) != std::string_view::npos;
    };
    // A word goes bare only when it is non-empty, does not start with '-', and holds only the
    // characters listed above.
    bool as_it_is = !text.empty() && text.front() != '-' &&
                    std::all_of(text.begin(), text.end(), plain);
    if (as_it_is) return std::string(text);
    // Otherwise it is single-quoted, and each quote inside closes, escapes and reopens: it's
    // becomes 'it'\''s'.
    return "'" + replace_all(text, "'", "'\\''") + "'";
}

}  // namespace qelm
