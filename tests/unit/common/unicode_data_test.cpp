// The tables written from the Unicode Character Database against the
// system's ICU, code point by code point: what the shipped builds answer
// (they carry the same tables) is what ICU answers here.
#include "common/unicode_data.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace qelm {
namespace {

constexpr char32_t last_code_point = 0x10FFFF;

// ICU's categories in the order of Category.
Category from_icu(int8_t type) {
    static constexpr Category order[] = {
        Category::Cn, Category::Lu, Category::Ll, Category::Lt, Category::Lm, Category::Lo,
        Category::Mn, Category::Me, Category::Mc, Category::Nd, Category::Nl, Category::No,
        Category::Zs, Category::Zl, Category::Zp, Category::Cc, Category::Cf, Category::Co,
        Category::Cs, Category::Pd, Category::Ps, Category::Pe, Category::Pc, Category::Po,
        Category::Sm, Category::Sc, Category::Sk, Category::So, Category::Pi, Category::Pf,
    };
    return order[type];
}

std::string utf8_of(const std::u32string& code_points) {
    std::string text;
    for (char32_t c : code_points) append_utf8(text, c);
    return text;
}

// ICU's full lower case in the root locale.
std::string icu_lower(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> wide(text.size() + 1);
    int32_t wide_length = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    std::vector<UChar> lowered(wide.size() * 3);
    int32_t lowered_length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()),
                                          wide.data(), wide_length, "", &status);
    std::string result(lowered.size() * 3, '\0');
    int32_t length = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &length, lowered.data(),
                lowered_length, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

bool is_scalar_value(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= last_code_point); }

TEST(UnicodeData, PropertiesMatchIcuForEveryCodePoint) {
    int differences = 0;
    for (char32_t c = 0; c <= last_code_point && differences < 20; ++c) {
        auto icu = static_cast<UChar32>(c);
        int width = u_getIntPropertyValue(icu, UCHAR_EAST_ASIAN_WIDTH);
        bool same = category_of(c) == from_icu(u_charType(icu)) &&
                    is_white_space(c) == static_cast<bool>(u_isUWhiteSpace(icu)) &&
                    is_default_ignorable(c) ==
                        static_cast<bool>(u_hasBinaryProperty(icu, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) &&
                    is_wide(c) == (width == U_EA_WIDE || width == U_EA_FULLWIDTH) &&
                    is_cased(c) == static_cast<bool>(u_hasBinaryProperty(icu, UCHAR_CASED)) &&
                    is_case_ignorable(c) ==
                        static_cast<bool>(u_hasBinaryProperty(icu, UCHAR_CASE_IGNORABLE));
        if (!same) {
            ++differences;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_EQ(category_of(last_code_point + 1), Category::Cn);
}

// Each code point alone, and where a capital sigma's form depends on it: a
// sigma after a letter and this one (final if it is case-ignorable), and a
// sigma followed by it (final unless it is a cased letter).
TEST(UnicodeData, LowerCaseMatchesIcuForEveryCodePoint) {
    int differences = 0;
    for (char32_t c = 0x80; c <= last_code_point && differences < 20; ++c) {
        if (!is_scalar_value(c)) continue;
        for (const std::u32string& text :
             {std::u32string{c}, std::u32string{U'A', c, U'\u03A3'}, std::u32string{U'A', U'\u03A3', c}}) {
            std::string utf8 = utf8_of(text);
            if (lower_unicode(utf8) == icu_lower(utf8)) continue;
            ++differences;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " in " << utf8;
        }
    }
}

TEST(UnicodeData, LowerCaseNeedingMoreThanATableLookup) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"\u0130", "i\u0307"},                            // dotted capital I: two code points
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // final sigma
        {"\u03A3\u039F", "\u03C3\u03BF"},                  // not at a word's end
        {"\u03A3", "\u03C3"},                              // alone
        {"\u0391\u03A3.", "\u03B1\u03C2."},                // a full stop is case-ignorable
        {"\u0391\u03A3\u0301", "\u03B1\u03C2\u0301"},      // so is a combining accent
        {"\u0391\u0301\u03A3\u0391", "\u03B1\u0301\u03C3\u03B1"},
        {"1.0.0RC1 \u0130 \u039F\u0394\u039F\u03A3", "1.0.0rc1 i\u0307 \u03BF\u03B4\u03BF\u03C2"},
    };
    for (const Case& c : cases) EXPECT_EQ(lower_unicode(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace qelm
