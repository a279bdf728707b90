#include "common/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/utf8.hpp"

namespace qelm {

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Fast path over ASCII, eight bytes at a time.
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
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

std::string lower_unicode(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string result(text);
        for (char& c : result)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return result;
    }
    std::string valid = to_valid_utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    int32_t wide_len = 0;
    u_strFromUTF8(nullptr, 0, &wide_len, valid.data(), static_cast<int32_t>(valid.size()), &status);
    std::vector<UChar> wide(static_cast<std::size_t>(wide_len) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(wide.data(), wide_len + 1, nullptr, valid.data(),
                  static_cast<int32_t>(valid.size()), &status);
    if (U_FAILURE(status)) return valid;
    std::vector<UChar> lowered(static_cast<std::size_t>(wide_len) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t low_len = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()),
                                   wide.data(), wide_len, "", &status);
    if (U_FAILURE(status)) return valid;
    std::string result(static_cast<std::size_t>(low_len) * 3 + 1, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &out_len, lowered.data(),
                low_len, &status);
    if (U_FAILURE(status)) return valid;
    result.resize(static_cast<std::size_t>(out_len));
    return result;
}

std::string trim_unicode(std::string_view text) {
    std::string valid = to_valid_utf8(text);
    auto* p = reinterpret_cast<const uint8_t*>(valid.data());
    int32_t n = static_cast<int32_t>(valid.size());
    int32_t begin = 0;
    while (begin < n) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (!u_isUWhiteSpace(c)) break;
        begin = i;
    }
    int32_t end = n;
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(p, 0, i, c);
        if (!u_isUWhiteSpace(c)) break;
        end = i;
    }
    return valid.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos || from.empty()) break;
        result.append(text.substr(pos, hit - pos));
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

}  // namespace qelm
