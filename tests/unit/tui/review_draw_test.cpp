/*
 * Checks draw_review and review_layout by drawing frames on an in-memory Screen and comparing each
 * row's text and the styles of single cells. The helpers rebuild expected borders and padding from
 * a width, counting one column per code point, so they fit single-width text only. ReviewFrame
 * draws paths under the current directory, which the list shows relative to it, and takes the
 * flags from selection_of unless a test passes its own Selection. The tests also hold that file
 * text reaches the terminal only as printable characters and that wide characters take two cells.
 */
#include "tui/review_draw.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen_text.hpp"
#include "tui/review_keys.hpp"
#include "tui/review_layout.hpp"

namespace qelm::tui {
namespace {

using testing::row_text;

// At width 90 it is followed by 7 spaces of padding, so it spans 83 columns, the count the help
// style check uses.
const std::string help =
    " ↑↓/jk: navigate │ space: toggle │ a: all │ n: none │ enter: apply │ q/esc: cancel ";
constexpr Style plain{};
constexpr Style gray{Color::dark_gray, false, false};
constexpr Style red{Color::red, false, false};
constexpr Style green{Color::green, false, false};

std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), giving one per code point:
    // "│x" counts 2.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
}

// One row inside a box of `width` columns (single-width characters only).
std::string boxed(std::string_view content, int width) {
    // The padding is width minus the two borders minus the content's columns; at width 10, "ab"
    // gets 6 spaces. Content must fit in width - 2 columns.
    return "│" + std::string(content) +
           std::string(static_cast<std::size_t>(width - 2) - columns(content), ' ') + "│";
}

std::string top(std::string_view title, int width) {
    return "┌" + std::string(title) +
           repeat("─", static_cast<std::size_t>(width - 2) - columns(title)) + "┐";
}

std::string bottom(int width) {
    return "└" + repeat("─", static_cast<std::size_t>(width - 2)) + "┘";
}

void expect_style(const Screen& screen, int y, int x, int count, Style style, const char* what) {
    for (int i = x; i < x + count; ++i)
        EXPECT_EQ(screen.cell(i, y).style, style) << what << " at column " << i;
}

ChangeContent change_at(std::filesystem::path file, std::size_t line_index) {
    ChangeContent change;
    change.file = std::move(file);
    change.line_index = line_index;
    change.old_line = "__version__ = \"1.2.3\"";
    change.new_line = "__version__ = \"1.3.0\"";
    return change;
}

Style reversed(Style s) {
    s.reverse = true;
    return s;
}

class ReviewFrame : public ::testing::Test {
protected:
    // One frame of `changes` on a new screen of the given size.
    static Screen drawn(int width, int height, const std::vector<Change>& changes,
                        Cursor cursor = {}) {
        Screen screen(width, height);
        draw_review(screen, changes, selection_of(changes), cursor);
        return screen;
    }

    std::filesystem::path cwd = std::filesystem::current_path();

    ChangeContent example() {
        ChangeContent change = change_at(cwd / "src" / "pkg" / "__init__.py", 11);
        change.context_before = {"# above"};
        change.context_after = {"# below"};
        return change;
    }
};

TEST_F(ReviewFrame, SelectedChangeWithContext) {
    std::vector<Change> changes{example()};
    Screen screen = drawn(90, 20, changes);
    // At height 20 the preview keeps its 10 rows and the help line its one, so the list box gets
    // the other 9. The selected change previews its context, the old line marked - and the new
    // line marked +.
    const std::string expected[] = {
        top(" Changes (space: toggle, a: all, n: none) ", 90),
        boxed("> [x] src/pkg/__init__.py:12", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        bottom(90),
        top(" Preview ", 90),
        boxed("    11 │ # above", 90),
        boxed("-   12 │ __version__ = \"1.2.3\"", 90),
        boxed("+   12 │ __version__ = \"1.3.0\"", 90),
        boxed("    13 │ # below", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        boxed("", 90),
        bottom(90),
        help + std::string(7, ' '),
    };
    for (int y = 0; y < 20; ++y) EXPECT_EQ(row_text(screen, y), expected[y]) << "row " << y;

    // The cursor row: reverse video across the inner width, coloured path.
    expect_style(screen, 1, 0, 1, plain, "border");
    // On the cursor row, columns 1 to 6 hold "> [x] ", 7 to 14 the parent "src/pkg/", 15 to 25
    // "__init__.py", then ":12" and padding up to the border at 89.
    expect_style(screen, 1, 1, 6, reversed(plain), "marker and check");
    expect_style(screen, 1, 7, 8, reversed({Color::blue, true, false}), "parent");
    expect_style(screen, 1, 15, 11, reversed({Color::magenta, true, false}), "file name");
    expect_style(screen, 1, 26, 63, reversed(plain), "line number and rest");
    expect_style(screen, 1, 89, 1, plain, "border");
    // Preview: gray gutters round red and green lines.
    expect_style(screen, 10, 1, 9, gray, "context gutter");
    expect_style(screen, 10, 10, 7, plain, "context text");
    expect_style(screen, 11, 1, 30, red, "old line");
    expect_style(screen, 12, 1, 30, green, "new line");
    expect_style(screen, 13, 1, 9, gray, "context gutter");
    expect_style(screen, 19, 0, 83, plain, "help");
}

TEST_F(ReviewFrame, DeselectedChangeShowsOneGrayLine) {
    std::vector<Change> changes{example()};
    // A deselected change previews only its old line, unmarked and plain after the gray gutter,
    // with no - or + row.
    changes[0].selected = false;
    Screen screen = drawn(40, 16, changes);
    EXPECT_EQ(row_text(screen, 1), boxed("> [ ] src/pkg/__init__.py:12", 40));
    EXPECT_EQ(row_text(screen, 6), boxed("    11 │ # above", 40));
    EXPECT_EQ(row_text(screen, 7), boxed("    12 │ __version__ = \"1.2.3\"", 40));
    EXPECT_EQ(row_text(screen, 8), boxed("    13 │ # below", 40));
    expect_style(screen, 7, 1, 9, gray, "gutter");
    expect_style(screen, 7, 10, 21, plain, "old line");
}

// While the screen runs the flags are its own; the records' flags are not
// looked at.
TEST_F(ReviewFrame, FlagsComeFromTheSelection) {
    std::vector<Change> changes{example(), example()};
    Screen screen(40, 16);
    Cursor cursor;
    // The first record is selected but the Selection marks it off, so the list shows [ ], and the
    // preview of the cursor's change, the first, shows only the unmarked old line.
    draw_review(screen, changes, Selection{false, true}, cursor);
    EXPECT_EQ(row_text(screen, 1), boxed("> [ ] src/pkg/__init__.py:12", 40));
    EXPECT_EQ(row_text(screen, 2), boxed("  [x] src/pkg/__init__.py:12", 40));
    EXPECT_EQ(row_text(screen, 7), boxed("    12 │ __version__ = \"1.2.3\"", 40));
    EXPECT_EQ(row_text(screen, 8), boxed("    13 │ # below", 40));
}

TEST_F(ReviewFrame, LineNumbers) {
    struct Case {
        const char* name;
        std::size_t line_index;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::vector<std::string> rows;
    };
    // With more context before the change than lines above it, the lines are numbered from 1, so
    // at index 1, p, q and r show 1 to 3. A five-digit number widens only its own rows instead of
    // the whole gutter.
    const Case cases[] = {
        {"first_line", 0, {}, {"b"}, {"-    1 │ x", "+    1 │ y", "     2 │ b"}},
        {"more_context_than_lines_above",
         1,
         {"p", "q", "r"},
         {},
         {"     1 │ p", "     2 │ q", "     3 │ r", "-    2 │ x", "+    2 │ y"}},
        {"five_digits_widen_only_their_line",
         9999,
         {"p"},
         {"s"},
         {"  9999 │ p", "- 10000 │ x", "+ 10000 │ y", "  10001 │ s"}},
    };
    for (const auto& c : cases) {
        ChangeContent change = change_at(cwd / "f", c.line_index);
        change.old_line = "x";
        change.new_line = "y";
        change.context_before = c.before;
        change.context_after = c.after;
        std::vector<Change> changes{change};
        // Preview rows start at screen row 6: at height 16 the list box takes rows 0 to 4 and the
        // preview's top border row 5.
        Screen screen = drawn(30, 16, changes);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(row_text(screen, 6 + static_cast<int>(i)), boxed(c.rows[i], 30))
                << c.name << " #" << i;
    }
}

TEST_F(ReviewFrame, ListedPaths) {
    // Paths under the current directory are listed relative to it, others in full; the cursor is
    // on the second change.
    std::vector<Change> changes{change_at(cwd / "pyproject.toml", 2),
                                change_at("/elsewhere-not-cwd/lib/v.txt", 0),
                                change_at(cwd / "a" / "b\xFF" / "c\x1b]0;x\x07.txt", 4)};
    Screen screen = drawn(60, 16, changes, Cursor{1, 0});
    EXPECT_EQ(row_text(screen, 1), boxed("  [x] pyproject.toml:3", 60));
    // A bare name gets the file-name style over all 14 columns of "pyproject.toml", and the colon
    // after it stays plain.
    expect_style(screen, 1, 7, 14, {Color::magenta, true, false}, "bare file name");
    expect_style(screen, 1, 21, 1, plain, "colon");
    EXPECT_EQ(row_text(screen, 2), boxed("> [x] /elsewhere-not-cwd/lib/v.txt:1", 60));
    // Undecodable bytes and control characters are replacement characters.
    EXPECT_EQ(row_text(screen, 3), boxed("  [x] a/b\uFFFD/c\uFFFD]0;x\uFFFD.txt:5", 60));
}

TEST_F(ReviewFrame, FileTextCannotReachTheTerminalAsControls) {
    ChangeContent change = example();
    // The old line mixes escape sequences, a bell, control bytes, a tab and DEL; each control
    // shows as U+FFFD except the tab, which shows as a space.
    change.old_line =
        "a\x1b]52;c;aGk=\x07 \x1b[2J\xC2\x9B"
        "6n\tz\x7f";
    change.context_before = {"\xE4\xB8\xAD\xE6\x96\x87 \xFF"};
    std::vector<Change> changes{change};
    Screen screen = drawn(60, 16, changes);
    // The two wide characters take two cells each, so the row has 43 spaces of padding, two fewer
    // than boxed, counting one per character, would give.
    EXPECT_EQ(row_text(screen, 6), "│    11 │ 中文 \uFFFD" + std::string(43, ' ') + "│");
    EXPECT_EQ(row_text(screen, 7),
              boxed("-   12 │ a\uFFFD]52;c;aGk=\uFFFD \uFFFD[2J\uFFFD6n z\uFFFD", 60));
    // Every escape left in the rendered output must begin a CSI from the renderer; no OSC, bell or
    // raw control byte from the file text may remain.
    std::string output = screen.render();
    // The only escape sequences are the renderer's own: moves and colours.
    for (std::size_t at = output.find('\x1b'); at != std::string::npos;
         at = output.find('\x1b', at + 1))
        EXPECT_EQ(output[at + 1], '[') << at;
    EXPECT_EQ(output.find("\x1b]"), std::string::npos);
    EXPECT_EQ(output.find('\x07'), std::string::npos);
    EXPECT_EQ(output.find("\xC2\x9B"), std::string::npos);
}

// Bidirectional controls would reorder a row, so they show as U+FFFD; an
// ill-formed sequence gives one U+FFFD per maximal subpart.
TEST_F(ReviewFrame, BidirectionalControlsAndIllFormedBytesAsReplacements) {
    // The three ill-formed bytes in the directory name give three replacements, one per maximal
    // subpart, while each bidirectional control, in the name or the old line, gives one.
    ChangeContent change = change_at(cwd / "e\xE0\x80\x80" / "x\xE2\x80\xAEtxt.exe", 0);
    change.old_line =
        "v\xE2\x80\xAA"
        "1\xE2\x81\xA6"
        "2\xE2\x81\xA9"
        "3\xE2\x80\xAC";
    std::vector<Change> changes{change};
    Screen screen = drawn(60, 16, changes);
    EXPECT_EQ(row_text(screen, 1), boxed("> [x] e\uFFFD\uFFFD\uFFFD/x\uFFFDtxt.exe:1", 60));
    EXPECT_EQ(row_text(screen, 6), boxed("-    1 \u2502 v\uFFFD1\uFFFD2\uFFFD3\uFFFD", 60));
    std::string output = screen.render();
    for (const char* bidi :
         {"\xE2\x80\xAA", "\xE2\x80\xAC", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA9"})
        EXPECT_EQ(output.find(bidi), std::string::npos);
}

TEST_F(ReviewFrame, WideCharactersTakeTwoCells) {
    ChangeContent change = change_at(cwd / "\xE6\x96\x87" / "v", 0);
    change.old_line =
        "\xE4\xB8\xAD\xE4\xB8\xAD \xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
        "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";
    std::vector<Change> changes{change};
    // 文 fills columns 7 and 8; the second of these is a zero-width cell, so "/v:1" starts at
    // column 9.
    Screen screen = drawn(19, 16, changes);  // 17 inner columns
    EXPECT_EQ(row_text(screen, 1), "│> [x] 文/v:1     │");
    EXPECT_EQ(screen.cell(8, 1).width, 0);
    // A wide word that fits a row moves down whole; the last column stays
    // empty when the next wide character would cross the border.
    EXPECT_EQ(row_text(screen, 6), "│-    1 │ 中中    │");
    // The 17 inner columns minus the 9-column gutter leave 8; "中中 " uses 5, and the next word
    // needs 16 cells, so it fills this row from the left edge, leaving one column empty.
    EXPECT_EQ(row_text(screen, 7), "│中中中中中中中中 │");
    EXPECT_EQ(row_text(screen, 8), "│+    1 │         │");
}

TEST_F(ReviewFrame, PreviewWrapsAtWordsKeepingWhiteSpace) {
    ChangeContent change = change_at(cwd / "f", 0);
    change.selected = false;
    change.old_line = "    version = 1.2.3 and more words";
    change.context_after = {"abcdefghijklmnopqrstuvwxyz0123456789",
                            "x  " + std::string(14, 'y') + "   z"};
    std::vector<Change> changes{change};
    // After the 9-column gutter, 13 of the 22 columns remain, so "    version =" (13 characters
    // with its indent) fills the first row exactly, and the next row begins with the space kept
    // before "1.2.3".
    Screen screen = drawn(24, 16, changes);  // 22 inner columns
    const std::string rows[] = {
        "     1 │     version =",  // the gutter and text wrap as one paragraph
        " 1.2.3 and more words",   // continuation at the left inner edge
        "     2 │ ",
        "abcdefghijklmnopqrstuv",  // a word longer than the row is broken
        "wxyz0123456789",
        "     3 │ x  ",
        "yyyyyyyyyyyyyy   z",
        "",
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row_text(screen, 6 + i), boxed(rows[i], 24)) << "row " << i;
    expect_style(screen, 7, 1, 22, plain, "continuation of a plain line");
    expect_style(screen, 8, 1, 9, gray, "gutter");
}

TEST_F(ReviewFrame, PreviewShowsOnlyEightRows) {
    ChangeContent change = change_at(cwd / "f", 10);
    change.context_before = {"b1", "b2", "b3"};
    change.context_after = {"a1", "a2", "a3", "a4"};
    std::vector<Change> changes{change};
    Screen screen = drawn(40, 16, changes);
    EXPECT_EQ(row_text(screen, 13), boxed("    14 │ a3", 40));
    EXPECT_EQ(row_text(screen, 14), bottom(40));
}

TEST_F(ReviewFrame, ListScrollsToKeepCursorVisible) {
    Screen screen(40, 16);  // 5 list rows: 3 visible
    std::vector<Change> changes;
    for (std::size_t i = 0; i < 6; ++i) changes.push_back(change_at(cwd / "f", i));
    Selection selected = selection_of(changes);
    Cursor cursor;
    auto down = [&] {
        handle_key(cursor, Event{Key::down}, selected);
        draw_review(screen, changes, selected, cursor);
    };
    draw_review(screen, changes, selected, cursor);
    down();
    down();
    EXPECT_EQ(cursor.offset, 0u);
    EXPECT_EQ(row_text(screen, 3), boxed("> [x] f:3", 40));
    down();  // past the last visible row: one row of scrolling
    EXPECT_EQ(cursor.offset, 1u);
    EXPECT_EQ(row_text(screen, 1), boxed("  [x] f:2", 40));
    EXPECT_EQ(row_text(screen, 3), boxed("> [x] f:4", 40));
    down();
    down();
    // Scrolling keeps the cursor on the bottom visible row: at index 5 the offset is 5 - 2 = 3.
    EXPECT_EQ(cursor.offset, 3u);
    EXPECT_EQ(row_text(screen, 3), boxed("> [x] f:6", 40));
    down();  // wraps to the first: the view jumps back to the top
    EXPECT_EQ(cursor.offset, 0u);
    EXPECT_EQ(row_text(screen, 1), boxed("> [x] f:1", 40));
    handle_key(cursor, Event{Key::up}, selected);  // and up again to the end
    draw_review(screen, changes, selected, cursor);
    EXPECT_EQ(cursor.offset, 3u);
    EXPECT_EQ(row_text(screen, 1), boxed("  [x] f:4", 40));
}

TEST_F(ReviewFrame, NarrowTerminalCutsTheHelpLine) {
    std::vector<Change> changes{example()};
    Screen screen = drawn(30, 16, changes);
    // Rows are cut at the screen width: the help line and the title lose their tails, while the
    // title keeps both corners.
    EXPECT_EQ(row_text(screen, 15), " ↑↓/jk: navigate │ space: togg");
    EXPECT_EQ(row_text(screen, 0), "┌ Changes (space: toggle, a: ┐");
    EXPECT_EQ(row_text(screen, 1), "│> [x] src/pkg/__init__.py:12│");
}

TEST(ReviewLayout, SmallHeightsKeepTheListFirst) {
    struct Case {
        int height, list, preview, help;
    };
    // The list always gets 5 rows, even past the screen at heights under 5. The preview takes up
    // to 10 and the list the rest, so height 40 gives 29. The help line stays while the preview
    // still gets at least 2 rows, so height 7 gives the preview 2 and no help.
    const Case cases[] = {
        {40, 29, 10, 1}, {16, 5, 10, 1}, {15, 5, 9, 1}, {9, 5, 3, 1}, {8, 5, 2, 1},
        {7, 5, 2, 0},    {6, 5, 1, 0},   {5, 5, 0, 0},  {3, 5, 0, 0}, {0, 5, 0, 0},
    };
    for (const auto& c : cases) {
        auto layout = review_layout(50, c.height);
        EXPECT_EQ(layout.list.height, c.list) << c.height;
        EXPECT_EQ(layout.preview.y, c.list) << c.height;
        EXPECT_EQ(layout.preview.height, c.preview) << c.height;
        EXPECT_EQ(layout.help.y, c.list + c.preview) << c.height;
        EXPECT_EQ(layout.help.height, c.help) << c.height;
    }
}

TEST_F(ReviewFrame, TinyScreensDrawWhatFits) {
    std::vector<Change> changes{example(), example()};
    // Every size up to 12 by 16, zero included, is drawn and rendered with the cursor on the
    // second change; these calls need only finish.
    for (int height = 0; height <= 16; ++height) {
        for (int width = 0; width <= 12; ++width)
            drawn(width, height, changes, Cursor{1, 0}).render();
    }
    Screen screen = drawn(12, 8, changes);
    EXPECT_EQ(row_text(screen, 5), "┌ Preview ─┐");
    EXPECT_EQ(row_text(screen, 6), "└──────────┘");
    EXPECT_EQ(row_text(screen, 7), " ↑↓/jk: navi");
}

TEST_F(ReviewFrame, HugeListDrawsOnlyVisibleRows) {
    std::vector<Change> changes(100000, change_at(cwd / "f", 0));
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].line_index = i;
    Screen screen(40, 16);
    Cursor cursor{99999, 0};
    draw_review(screen, changes, selection_of(changes), cursor);
    EXPECT_EQ(cursor.offset, 99997u);
    EXPECT_EQ(row_text(screen, 3), boxed("> [x] f:100000", 40));
}

}  // namespace
}  // namespace qelm::tui
