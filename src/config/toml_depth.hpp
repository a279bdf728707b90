// A quick bound on how deeply a TOML document nests tables and arrays, taken
// before parsing: the TOML reader recurses once per level (a long dotted key
// or table header is enough), so a document nested beyond `limit` is refused
// instead of being parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace qelm {

inline constexpr std::size_t max_toml_depth = 512;

// False when some value may sit deeper than `limit` levels. Counts every dot
// outside strings and comments as a level, so floats and times count too; the
// bound is generous, never short.
bool toml_depth_within(std::string_view text, std::size_t limit = max_toml_depth);

}  // namespace qelm
