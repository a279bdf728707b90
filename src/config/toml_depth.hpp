// A quick bound on how deeply a TOML document nests tables and arrays, taken
// before parsing: the TOML reader recurses once per level (a long dotted key
// or table header is enough), so a document nested beyond `limit` is refused
// instead of being parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace qelm {

inline constexpr std::size_t max_toml_depth = 512;

// False when tables and arrays nest more than `limit` levels: a table header
// or key counts one level per part, an array or inline table one more. A key
// at the top level of the document is on level 1, so `a = [[]]` nests 2.
// Dots inside values (floats, times) do not count.
bool toml_depth_within(std::string_view text, std::size_t limit = max_toml_depth);

}  // namespace qelm
