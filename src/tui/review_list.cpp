/*
 * Draws the list box and one row for each visible change: a cursor marker, the check mark, the
 * parent path in blue, the name in magenta, and the one-based line number, with the cursor row
 * reversed. Before drawing, draw_list clamps the cursor index and scrolls the offset with
 * keep_in_view, so the highlighted row falls inside the box whenever it has rows.
 */
#include "tui/review_list.hpp"

#include <algorithm>
#include <string>

#include "common/path_below.hpp"
#include "common/text.hpp"
#include "tui/box.hpp"

namespace qelm::tui {
namespace {

constexpr std::string_view list_title = " Changes (space: toggle, a: all, n: none) ";
constexpr Style blue_bold{Color::blue, true, false};
constexpr Style magenta_bold{Color::magenta, true, false};

// Scrolls by the least amount: with 3 rows, offset 0 and index 5, the offset becomes 3 and rows 3
// to 5 show. With no rows, only the upward case applies.
void keep_in_view(Cursor& cursor, std::size_t rows) {
    if (cursor.index < cursor.offset)
        cursor.offset = cursor.index;
    else if (rows > 0 && cursor.index >= cursor.offset + rows)
        cursor.offset = cursor.index - rows + 1;
}

void draw_row(Screen& screen, Rect row, const Change& change, bool selected, bool under_cursor,
              const std::optional<std::filesystem::path>& cwd) {
    int end = row.x + row.width;
    int x = screen.put(row.x, row.y, under_cursor ? "> " : "  ", {}, end);
    x = screen.put(x, row.y, selected ? "[x] " : "[ ] ", {}, end);
    PathText path = displayed_path(change.file(), cwd);
    if (!path.parent.empty()) {
        // A slash is added so the name follows its directory; a root parent "/" already ends with
        // one.
        if (!path.parent.ends_with('/')) path.parent += '/';
        x = screen.put(x, row.y, path.parent, blue_bold, end);
    }
    x = screen.put(x, row.y, path.name, magenta_bold, end);
    // line_index counts from zero; adding 1ULL shows it counting from one, in unsigned long long.
    screen.put(x, row.y, ":" + std::to_string(change.line_index + 1ULL), {}, end);
    if (under_cursor) screen.reverse_row(row.x, row.y, end);
}

}  // namespace

PathText displayed_path(const std::filesystem::path& file,
                        const std::optional<std::filesystem::path>& cwd) {
    std::filesystem::path shown = file;
    // A file equal to cwd gives an empty rest, so the whole path is kept.
    if (cwd)
        if (auto rest = path_below(file, *cwd); rest && !rest->empty()) shown = std::move(*rest);
    return {to_valid_utf8(shown.parent_path().native()), to_valid_utf8(shown.filename().native())};
}

void draw_list(Screen& screen, Rect area, const std::vector<Change>& changes,
               const Selection& selected, Cursor& cursor,
               const std::optional<std::filesystem::path>& cwd) {
    draw_box(screen, area, list_title);
    Rect rows = inner(area);
    if (changes.empty()) return;
    // The empty check above keeps changes.size() - 1 from wrapping.
    cursor.index = std::min(cursor.index, changes.size() - 1);
    keep_in_view(cursor, static_cast<std::size_t>(rows.height));
    std::size_t shown =
        std::min(changes.size() - cursor.offset, static_cast<std::size_t>(rows.height));
    for (std::size_t i = 0; i < shown; ++i) {
        std::size_t at = cursor.offset + i;
        Rect row{rows.x, rows.y + static_cast<int>(i), rows.width, 1};
        draw_row(screen, row, changes[at], selected[at], at == cursor.index, cwd);
    }
}

}  // namespace qelm::tui
