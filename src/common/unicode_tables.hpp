// The tables scripts/unicode_tables.py writes at build time from the Unicode
// Character Database; read through common/unicode_data.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelm::unicode_tables {

inline constexpr unsigned block_size = 128;
inline constexpr std::uint16_t category_mask = 0x1f;
inline constexpr std::uint16_t white_space = 1 << 5;
inline constexpr std::uint16_t default_ignorable = 1 << 6;
inline constexpr std::uint16_t wide = 1 << 7;
inline constexpr std::uint16_t cased = 1 << 8;
inline constexpr std::uint16_t case_ignorable = 1 << 9;

// One entry per block of code points: the row of `rows` holding its values.
extern const std::uint16_t row_of_block[0x110000 / block_size];
extern const std::uint16_t rows[][block_size];

// A code point and its lower case (up to three code points, the rest 0),
// in increasing order of code point.
struct LowerMapping {
    char32_t from;
    char32_t to[3];
};
extern const LowerMapping lower_mappings[];
extern const std::size_t lower_mapping_count;

}  // namespace qelm::unicode_tables
