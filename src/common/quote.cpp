/*
 * Steps through the text one UTF-8 sequence at a time. Each valid code point goes through the
 * escape rules, and each byte of an ill-formed sequence gets its own hex escape.
 */
#include "common/quote.hpp"

#include "common/unicode_data.hpp"
#include "common/utf8.hpp"

namespace qelm {
namespace {

bool printable(char32_t c) {
    switch (category_of(c)) {
        case Category::Cc:
        case Category::Cf:
        case Category::Cs:
        case Category::Co:
        case Category::Cn:
        case Category::Zl:
        case Category::Zp: return false;
        // Of the space separators only U+0020 is shown; the others are escaped.
        case Category::Zs: return c == ' ';
        default: return true;
    }
}

// Digits are prepended until the value is used up and at least `min_digits` are written: 7 with 2
// gives "07".
std::string hex(unsigned value, bool upper, int min_digits) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0 || static_cast<int>(text.size()) < min_digits);
    return text;
}

void append_escaped(std::string& result, char32_t c, std::string_view encoded) {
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
    for (std::size_t i = 0; i < text.size();) {
        Utf8Step step = next_utf8(text.substr(i));
        std::string_view encoded = text.substr(i, step.length);
        if (step.valid) {
            append_escaped(result, step.code_point, encoded);
        } else {
            // next_utf8 gives the length of the ill-formed part, so each of its bytes becomes one
            // \xHH.
            for (char byte : encoded)
                result += "\\x" + hex(static_cast<unsigned char>(byte), true, 2);
        }
        i += step.length;
    }
    return result + "\"";
}

}  // namespace qelm
