/*
 * Answers character property questions from generated two-level tables: a code point's block picks
 * a row, and its offset in the block picks a 16-bit value whose low five bits are the general
 * category and whose higher bits are flags. Lower-casing uses a separate list searched by code
 * point.
 */
#include "common/unicode_data.hpp"

#include <algorithm>
#include <cstdint>

#include "common/unicode_tables.hpp"

namespace qelm {
namespace {

namespace tables = unicode_tables;

std::uint16_t values_of(char32_t c) {
    // Beyond U+10FFFF the block index would run past row_of_block, so such values read as 0, which
    // is category Cn with no flags.
    if (c >= 0x110000) return 0;
    return tables::rows[tables::row_of_block[c / tables::block_size]][c % tables::block_size];
}

bool has(char32_t c, std::uint16_t flag) { return (values_of(c) & flag) != 0; }

}  // namespace

Category category_of(char32_t c) {
    return static_cast<Category>(values_of(c) & tables::category_mask);
}
bool is_white_space(char32_t c) { return has(c, tables::white_space); }
bool is_default_ignorable(char32_t c) { return has(c, tables::default_ignorable); }
bool is_wide(char32_t c) { return has(c, tables::wide); }
bool is_cased(char32_t c) { return has(c, tables::cased); }
bool is_case_ignorable(char32_t c) { return has(c, tables::case_ignorable); }

void append_lower(std::u32string& out, char32_t c) {
    const tables::LowerMapping* begin = tables::lower_mappings;
    const tables::LowerMapping* end = begin + tables::lower_mapping_count;
    auto found = std::lower_bound(begin, end, c, [](const tables::LowerMapping& m, char32_t key) {
        return m.from < key;
    });
    if (found == end || found->from != c) {
        out += c;
        return;
    }
    // Zero entries pad mappings shorter than three code points and are skipped.
    for (char32_t to : found->to)
        if (to != 0) out += to;
}

}  // namespace qelm
