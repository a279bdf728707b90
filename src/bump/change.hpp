// One proposed edit of one line of one file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qelm {

struct Change {
    std::filesystem::path file;  // project root joined with the entry's src
    std::string old_line;        // without its line terminator
    std::string new_line;
    std::vector<std::string> context_before;
    std::vector<std::string> context_after;
    std::size_t line_index = 0;  // 0-based
    bool selected = true;

    bool operator==(const Change&) const = default;
};

}  // namespace qelm
