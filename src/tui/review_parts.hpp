// The areas of the review frame, drawn one by one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bump/change.hpp"
#include "tui/review_draw.hpp"

namespace qelm::tui {

// A change's path as the list shows it: relative to `cwd` when the file lies
// under it, else whole; both parts valid UTF-8.
struct PathText {
    std::string parent;
    std::string name;
};
PathText displayed_path(const std::filesystem::path& file, const std::optional<std::filesystem::path>& cwd);

void draw_list(Screen& screen, Rect area, const std::vector<Change>& changes, const Selection& selected,
               Cursor& cursor, const std::optional<std::filesystem::path>& cwd);
// The preview of `change`, showing the edit when it is `selected`.
void draw_preview(Screen& screen, Rect area, const Change& change, bool selected);

}  // namespace qelm::tui
