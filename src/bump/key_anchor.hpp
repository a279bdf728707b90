// A file entry's `key`: the one line of a TOML or JSON file that holds the
// string value at the key path, with the current version in that value (and
// only there) replaced.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bump/search.hpp"
#include "common/result.hpp"

namespace qelm {

// The line, or the error text naming the file (as `display_path` shows it)
// and the key, e.g. "Version '1.1.1' not found in package-lock.json at key
// packages."".version".
Result<SearchLine> find_key_line(std::string_view text, const std::filesystem::path& path,
                                 const std::vector<std::string>& key, std::string_view old_text,
                                 std::string_view new_text);

}  // namespace qelm
