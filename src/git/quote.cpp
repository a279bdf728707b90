#include "git/quote.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qelm {
namespace {

bool printable(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        case U_SPACE_SEPARATOR:
            return c == ' ';
        default:
            return true;
    }
}

std::string hex(unsigned value, bool upper, int min_digits) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The do-while gives zero one digit, and leading zeros pad to min_digits, e.g. hex(7, true, 2)
    // gives "07".
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0 || static_cast<int>(text.size()) < min_digits);
    return text;
}

void append_escaped(std::string& result, UChar32 c, std::string_view encoded) {
    switch (c) {
        case '"': result += "\\\""; return;
        case '\\': result += "\\\\"; return;
        case '\t': result += "\\t"; return;
        case '\r': result += "\\r"; return;
        case '\n': result += "\\n"; return;
        default: break;
    }
    if (printable(c))
        result += encoded;
    else
        result += "\\u{" + hex(static_cast<unsigned>(c), false, 1) + "}";
}

}  // namespace

std::string debug_quote(std::string_view text) {
    std::string result = "\"";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT sets c negative on an ill-formed sequence and moves i past it; each byte in
        // between is shown, e.g. a lone 0xFF as \xFF.
        if (c < 0) {
            for (int32_t k = start; k < i; ++k) result += "\\x" + hex(bytes[k], true, 2);
        } else {
            append_escaped(result, c, text.substr(static_cast<std::size_t>(start),
                                                  static_cast<std::size_t>(i - start)));
        }
    }
    return result + "\"";
}

}  // namespace qelm
