// Byte offsets of the source positions the TOML reader keeps for its values
// (1-based lines, columns counted in characters).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "config/toml_library.hpp"

namespace qelm {

// The offset of each line's first byte.
std::vector<std::size_t> line_starts(std::string_view text);

// The byte offset of `at` in `text`, whose lines start at `starts`; the
// text's size when `at` lies outside it.
std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts,
                      const toml::source_position& at);

}  // namespace qelm
