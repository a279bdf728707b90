#include "tui/screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screen_text.hpp"
#include "support/process.hpp"
#include "tui/glyphs.hpp"

namespace qelm::tui {
namespace {

using testing::row_text;

std::vector<Glyph> glyphs_of(std::string_view text) {
    std::vector<Glyph> glyphs;
    GlyphReader reader(text);
    while (auto g = reader.next()) glyphs.push_back(*g);
    return glyphs;
}

TEST(Glyphs, WidthsMarksAndUnsafeBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, int>> glyphs;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ascii", "ab", {{"a", 1}, {"b", 1}}},
        {"cjk_wide",
         "\xE4\xB8\xAD"
         "x",
         {{"\xE4\xB8\xAD", 2}, {"x", 1}}},
        {"fullwidth_letter", "\xEF\xBC\xA1", {{"\xEF\xBC\xA1", 2}}},
        {"combining_acute_joins", "e\xCC\x81!", {{"e\xCC\x81", 1}, {"!", 1}}},
        {"enclosing_mark_joins", "1\xE2\x83\xA3", {{"1\xE2\x83\xA3", 1}}},
        {"zero_width_space_joins",
         "a\xE2\x80\x8B"
         "b",
         {{"a\xE2\x80\x8B", 1}, {"b", 1}}},
        {"leading_mark_on_space", "\xCC\x81x", {{" \xCC\x81", 1}, {"x", 1}}},
        {"escape_sequence", "\x1b[2J", {{fffd, 1}, {"[", 1}, {"2", 1}, {"J", 1}}},
        {"tab_is_a_space_newline_del", "\t\n\x7f", {{" ", 1}, {fffd, 1}, {fffd, 1}}},
        {"lone_carriage_return", "1\rX", {{"1", 1}, {fffd, 1}, {"X", 1}}},
        {"lone_backspace", "\b", {{fffd, 1}}},
        {"c1_next_line", "\xC2\x85", {{fffd, 1}}},
        {"c1_csi",
         "\xC2\x9B"
         "6n",
         {{fffd, 1}, {"6", 1}, {"n", 1}}},
        {"invalid_byte", "a\xFF", {{"a", 1}, {fffd, 1}}},
        {"truncated_sequence", "\xE4\xB8", {{fffd, 1}}},
    };
    for (const auto& c : cases) {
        auto glyphs = glyphs_of(c.text);
        ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.name;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].text, c.glyphs[i].first) << c.name << " #" << i;
            EXPECT_EQ(glyphs[i].width, c.glyphs[i].second) << c.name << " #" << i;
        }
    }
}

TEST(ScreenPut, ClipsAndNeverLeavesHalfAWideGlyph) {
    Screen screen(5, 2);
    // A wide glyph that would cross the limit is not drawn.
    EXPECT_EQ(screen.put(0, 0, "abcd\xE4\xB8\xAD", {}, 5), 4);
    EXPECT_EQ(row_text(screen, 0), "abcd ");
    EXPECT_EQ(screen.put(0, 1, "\xE4\xB8\xAD\xE4\xB8\xAD", {}, 5), 4);
    EXPECT_EQ(screen.cell(1, 1).width, 0);
    // Overwriting the right half blanks the left half too.
    screen.put(1, 1, "x", {}, 5);
    EXPECT_EQ(row_text(screen, 1), " x\xE4\xB8\xAD ");
    // Overwriting the left half blanks the right half.
    screen.put(2, 1, "y", {}, 5);
    EXPECT_EQ(row_text(screen, 1), " xy  ");
    // Off-screen text is skipped without harm.
    screen.put(-3, 0, "zzzz", {}, 5);
    screen.put(0, 7, "zzzz", {}, 5);
    EXPECT_EQ(row_text(screen, 0), "zbcd ");
}

TEST(ScreenPut, GlyphWithManyMarksKeepsTheWholeMarksThatFit) {
    const std::string acute = "\xCC\x81";       // two bytes
    const std::string keycap = "\xE2\x83\xA3";  // three bytes
    std::string marks;
    for (int i = 0; i < 6; ++i) marks += acute;
    const std::string kept = "\xE4\xB8\xAD" + marks + keycap;  // 18 bytes
    Screen screen(4, 1);
    EXPECT_EQ(screen.put(0, 0, kept + keycap + keycap + "x", {}, 4), 3);
    EXPECT_EQ(screen.cell(0, 0).text(), kept);
    EXPECT_EQ(screen.cell(2, 0).text(), "x");
    EXPECT_EQ(screen.render(), "\x1b[0m\x1b[2J\x1b[1;1H" + kept + "x");
}

TEST(ScreenRender, SendsOnlyWhatChanged) {
    Screen screen(6, 3);
    screen.put(0, 0, "ab", {}, 6);
    screen.put(1, 2, "c", Style{Color::red, true, false}, 6);
    // The first frame clears the screen and writes every non-blank cell.
    EXPECT_EQ(screen.render(), "\x1b[0m\x1b[2J\x1b[1;1Hab\x1b[3;2H\x1b[0;1;31mc\x1b[0m");
    // The same frame again sends nothing.
    EXPECT_EQ(screen.render(), "");
    // One changed cell: one move and that cell.
    screen.put(4, 1, "X", {}, 6);
    EXPECT_EQ(screen.render(), "\x1b[2;5HX");
    // Neighbouring changes share the move; styles are set and reset.
    screen.put(2, 0, "de", Style{Color::dark_gray, false, true}, 6);
    screen.put(4, 0, "f", {}, 6);
    EXPECT_EQ(screen.render(), "\x1b[1;3H\x1b[0;7;90mde\x1b[0mf");
    // A cleared frame blanks exactly the cells that held something.
    screen.clear();
    screen.put(0, 0, "ab", {}, 6);
    EXPECT_EQ(screen.render(), "\x1b[1;3H   \x1b[2;5H \x1b[3;2H ");
}

// Under NO_COLOR (set and not empty) no colour is sent; bold and reverse
// video stay. The choice is made when the screen is made.
TEST(ScreenRender, NoColourUnderNoColor) {
    struct Case {
        std::optional<std::string> no_color;
        std::string styled;
    };
    const Case cases[] = {
        {std::nullopt, "\x1b[0;1;31mc\x1b[0m \x1b[0;7;90md"},
        {"", "\x1b[0;1;31mc\x1b[0m \x1b[0;7;90md"},
        {"1", "\x1b[0;1mc\x1b[0m \x1b[0;7md"},
    };
    for (const Case& c : cases) {
        support::EnvGuard no_color("NO_COLOR", c.no_color);
        Screen screen(3, 1);
        screen.put(0, 0, "c", Style{Color::red, true, false}, 3);
        screen.put(2, 0, "d", Style{Color::dark_gray, false, true}, 3);
        EXPECT_EQ(screen.render(), "\x1b[0m\x1b[2J\x1b[1;1H" + c.styled + "\x1b[0m")
            << c.no_color.value_or("unset");
    }
}

TEST(ScreenRender, WideGlyphReplacedByNarrowOnes) {
    Screen screen(4, 1);
    screen.put(0, 0, "\xE4\xB8\xAD", {}, 4);
    screen.render();
    screen.put(0, 0, "ab", {}, 4);
    EXPECT_EQ(screen.render(), "\x1b[1;1Hab");
    screen.put(1, 0, "\xE4\xB8\xAD", {}, 4);
    EXPECT_EQ(screen.render(), "\x1b[1;2H\xE4\xB8\xAD");
}

TEST(ScreenRender, ResizeAndInvalidateRedrawEverything) {
    Screen screen(4, 2);
    screen.put(0, 0, "ab", {}, 4);
    screen.render();
    screen.resize(3, 1);
    screen.put(0, 0, "ab", {}, 3);
    EXPECT_EQ(screen.render(), "\x1b[0m\x1b[2J\x1b[1;1Hab");
    screen.invalidate();
    EXPECT_EQ(screen.render(), "\x1b[0m\x1b[2J\x1b[1;1Hab");
    EXPECT_EQ(screen.render(), "");
}

}  // namespace
}  // namespace qelm::tui
