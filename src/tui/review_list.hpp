// The review screen's list of changes: one row per change with its mark and
// its path, the cursor row highlighted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "change/change.hpp"
#include "tui/review_draw.hpp"

namespace qelm::tui {

// A change's path as the list shows it: relative to `cwd` when the file lies
// under it, else whole; both parts valid UTF-8.
struct PathText {
    std::string parent;
    std::string name;
};
PathText displayed_path(const std::filesystem::path& file,
                        const std::optional<std::filesystem::path>& cwd);

void draw_list(Screen& screen, Rect area, const std::vector<Change>& changes,
               const Selection& selected, Cursor& cursor,
               const std::optional<std::filesystem::path>& cwd);

}  // namespace qelm::tui
