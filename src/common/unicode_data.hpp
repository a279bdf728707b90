// The character properties qelm asks for, from tables generated at build time
// from the Unicode Character Database, so every build answers alike.
#pragma once

#include <string>

namespace qelm {

// The general category, by the database's short names.
enum class Category : unsigned char {
    Cn, Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps,
    Pe, Pi, Pf, Po, Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co,
};

// Code points above U+10FFFF are unassigned and have no property.
Category category_of(char32_t c);
bool is_white_space(char32_t c);  // the White_Space property
bool is_default_ignorable(char32_t c);
bool is_wide(char32_t c);  // East Asian width Wide or Fullwidth
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

// Appends the full lower case of `c` out of context (U+0130 gives "i" and a
// combining dot; a capital sigma gives the medial form).
void append_lower(std::u32string& out, char32_t c);

}  // namespace qelm
