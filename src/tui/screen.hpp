// A grid of styled cells that remembers the frame last sent to the terminal
// and turns the next one into the escape sequences for the cells that changed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tui/glyphs.hpp"

namespace qelm::tui {

// The terminal's 16-colour palette; `none` is the default foreground.
enum class Color : std::int8_t {
    none = -1,
    black = 0,
    red,
    green,
    yellow,
    blue,
    magenta,
    cyan,
    white,
    dark_gray,
    bright_red,
    bright_green,
    bright_yellow,
    bright_blue,
    bright_magenta,
    bright_cyan,
    bright_white,
};

struct Style {
    Color fg = Color::none;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
};

// `width` is 1 or 2 for the cell holding a glyph, 0 for the right half of a
// wide glyph (its text is empty). The glyph's UTF-8 is kept in the cell
// itself, so frames copy and compare without touching the heap; a glyph
// with more combining marks than fit keeps the marks that fit whole.
struct Cell {
    // Bytes of UTF-8: a base character and several marks; a cell is 24 bytes.
    static constexpr std::size_t capacity = 19;

    std::string_view text() const { return {bytes_.data(), size_}; }
    // Rewrites the cell in place (cheaper than assigning a new one).
    void set(std::string_view text, Style text_style, std::uint8_t columns);
    // Byte for byte: the unused bytes of the text are kept zero.
    bool operator==(const Cell& other) const {
        return std::memcmp(this, &other, sizeof(Cell)) == 0;
    }

    Style style;
    std::uint8_t width = 1;

private:
    std::array<char, capacity> bytes_{' '};  // zero past size_, so cells compare whole
    std::uint8_t size_ = 1;
};
static_assert(sizeof(Cell) == 24 && std::has_unique_object_representations_v<Cell>,
              "cells compare as bytes: no padding");

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Screen {
public:
    Screen(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const Cell& cell(int x, int y) const { return cells_[index(x, y)]; }

    // Blanks the frame being built; the frame last rendered is kept.
    void clear();
    // New size: everything is blank and the next render redraws it all.
    void resize(int width, int height);
    // The next render redraws every cell (the terminal's content is unknown).
    void invalidate() { full_redraw_ = true; }

    // Draws `text` from column x of row y, stopping before column x_end or
    // before a glyph that does not fit; returns the column after the last
    // glyph. Cells outside the screen are skipped.
    int put(int x, int y, std::string_view text, Style style, int x_end);
    // Draws one glyph at (x, y) if it fits before x_end.
    bool put_glyph(int x, int y, const Glyph& glyph, Style style, int x_end);
    // Turns reverse video on for the cells of row y from x to x_end.
    void reverse_row(int x, int y, int x_end);

    // The output that turns the terminal's content (the last rendered
    // frame) into this one; remembers this one as sent.
    std::string render();

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void split_wide_glyph_at(int x, int y);

    int width_;
    int height_;
    std::vector<Cell> cells_;
    std::vector<Cell> sent_;
    bool full_redraw_ = true;
    bool colour_;  // false under NO_COLOR: styles keep bold and reverse only
};

}  // namespace qelm::tui
