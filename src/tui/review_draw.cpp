/*
 * Draws one whole review frame: it clears the screen, splits it with review_layout, draws the list
 * (which may move the cursor), then the preview of the change at the cursor, then the help line.
 * selection_of copies the records' flags into a Selection for the loop to change.
 */
#include "tui/review_draw.hpp"

#include <filesystem>
#include <system_error>

#include "tui/review_layout.hpp"
#include "tui/review_list.hpp"
#include "tui/review_preview.hpp"

namespace qelm::tui {
namespace {

constexpr std::string_view help_text =
    " ↑↓/jk: navigate │ space: toggle │ a: all │ n: none │ enter: apply │ q/esc: cancel ";

std::optional<std::filesystem::path> working_directory() {
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    // If the current directory cannot be read, the list shows each path whole.
    if (error) return std::nullopt;
    return cwd;
}

}  // namespace

Selection selection_of(const std::vector<Change>& changes) {
    Selection selected(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) selected[i] = changes[i].selected;
    return selected;
}

void draw_review(Screen& screen, const std::vector<Change>& changes, const Selection& selected,
                 Cursor& cursor) {
    screen.clear();
    ReviewLayout layout = review_layout(screen.width(), screen.height());
    draw_list(screen, layout.list, changes, selected, cursor, working_directory());
    // draw_list runs first because it clamps cursor.index to the list, so the preview reads an
    // index that exists.
    if (!changes.empty())
        draw_preview(screen, layout.preview, changes[cursor.index], selected[cursor.index]);
    if (layout.help.height > 0) screen.put(0, layout.help.y, help_text, {}, screen.width());
}

}  // namespace qelm::tui
