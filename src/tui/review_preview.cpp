/*
 * Draws the preview box for one change: the context lines before it, the changed line, then the
 * context lines after it. Each line gets a gutter of marker and line number and is wrapped by
 * draw_wrapped. LineColumn tracks the rows left and moves down by the rows each line took,
 * ignoring lines once the box is full. A selected change shows the old line in red with "- " and
 * the new line in green with "+ "; an unselected change shows only the old line.
 */
#include "tui/review_preview.hpp"

#include <string>

#include "tui/box.hpp"
#include "tui/wrap.hpp"

namespace qelm::tui {
namespace {

constexpr Style gray{Color::dark_gray, false, false};
constexpr Style red{Color::red, false, false};
constexpr Style green{Color::green, false, false};

// "  " + number right-aligned in four columns (wider numbers widen it) + " │ ".
std::string gutter(std::string_view marker, unsigned long long number) {
    std::string digits = std::to_string(number);
    std::string text(marker);
    if (digits.size() < 4) text.append(4 - digits.size(), ' ');
    // Number 7 with marker "  " gives "     7 │ ", and 12345 with "- " gives "- 12345 │ ".
    return text + digits + " │ ";
}

// Draws the preview's lines top to bottom until the box is full.
class LineColumn {
public:
    LineColumn(Screen& screen, Rect area) : screen_(screen), area_(area) {}

    bool full() const { return area_.height <= 0; }

    void add(std::string_view marker, unsigned long long number, Style gutter_style,
             std::string_view text, Style text_style) {
        if (full()) return;
        std::string g = gutter(marker, number);
        const Piece pieces[] = {{g, gutter_style}, {text, text_style}};
        int rows = draw_wrapped(screen_, area_, pieces);
        // The area shrinks by the rows drawn, and its height may reach zero or below, which full()
        // reports.
        area_.y += rows;
        area_.height -= rows;
    }

private:
    Screen& screen_;
    Rect area_;
};

}  // namespace

void draw_preview(Screen& screen, Rect area, const Change& change, bool selected) {
    draw_box(screen, area, " Preview ");
    LineColumn column(screen, inner(area));
    unsigned long long number = change.line_index + 1ULL;
    const auto context_before = change.context_before();
    unsigned long long before = context_before.size();
    unsigned long long first = number > before ? number - before : 1;
    for (std::string_view line : context_before) {
        if (column.full()) return;
        column.add("  ", first++, gray, line, {});
    }
    if (selected) {
        column.add("- ", number, red, change.old_line(), red);
        column.add("+ ", number, green, change.new_line(), green);
    } else {
        column.add("  ", number, gray, change.old_line(), {});
    }
    unsigned long long after = number + 1;
    for (std::string_view line : change.context_after()) {
        if (column.full()) return;
        column.add("  ", after++, gray, line, {});
    }
}

}  // namespace qelm::tui
