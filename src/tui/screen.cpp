#include "tui/screen.hpp"

#include <algorithm>

#include "common/colour.hpp"

namespace qelm::tui {
namespace {

// One blank cell to copy from: GCC rebuilds a temporary `Cell{}` on every
// turn of a fill loop, which is several times slower.
constexpr Cell blank{};

int clamp_size(int n) { return std::max(n, 0); }

// Select Graphic Rendition for a whole style, starting from a reset.
void append_sgr(std::string& out, Style style, bool colour) {
    out += "\x1b[0";
    if (style.bold) out += ";1";
    if (style.reverse) out += ";7";
    if (colour && style.fg != Color::none) {
        int c = static_cast<int>(style.fg);
        out += c < 8 ? ";3" : ";9";
        out += static_cast<char>('0' + c % 8);
    }
    out += 'm';
}

void append_move(std::string& out, int x, int y) {
    out += "\x1b[" + std::to_string(y + 1) + ';' + std::to_string(x + 1) + 'H';
}

}  // namespace

void Cell::set(std::string_view text, Style text_style, std::uint8_t columns) {
    style = text_style;
    width = columns;
    std::size_t size = std::min(text.size(), capacity);
    // Cut before the first code point that does not fit whole.
    if (size < text.size())
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    bytes_ = {};
    std::copy_n(text.data(), size, bytes_.data());
    size_ = static_cast<std::uint8_t>(size);
}

Screen::Screen(int width, int height) : colour_(colour_wanted()) { resize(width, height); }

void Screen::clear() { std::fill(cells_.begin(), cells_.end(), blank); }

void Screen::resize(int width, int height) {
    width_ = clamp_size(width);
    height_ = clamp_size(height);
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), blank);
    sent_ = cells_;
    full_redraw_ = true;
}

// Before a cell is overwritten: a wide glyph covering it is blanked whole,
// so no half of a wide glyph is left behind.
void Screen::split_wide_glyph_at(int x, int y) {
    Cell& here = cells_[index(x, y)];
    if (here.width == 0 && x > 0) {
        cells_[index(x - 1, y)] = blank;
    } else if (here.width == 2 && x + 1 < width_) {
        cells_[index(x + 1, y)] = blank;
    }
    here = blank;
}

bool Screen::put_glyph(int x, int y, const Glyph& glyph, Style style, int x_end) {
    x_end = std::min(x_end, width_);
    if (x + glyph.width > x_end) return false;
    if (!inside(x, y)) return true;
    split_wide_glyph_at(x, y);
    if (glyph.width == 2) split_wide_glyph_at(x + 1, y);
    cells_[index(x, y)].set(glyph.text, style, static_cast<std::uint8_t>(glyph.width));
    if (glyph.width == 2) cells_[index(x + 1, y)].set("", style, 0);
    return true;
}

int Screen::put(int x, int y, std::string_view text, Style style, int x_end) {
    if (y < 0 || y >= height_) return x;
    GlyphReader reader(text);
    while (x < std::min(x_end, width_)) {
        auto glyph = reader.next();
        if (!glyph || !put_glyph(x, y, *glyph, style, x_end)) break;
        x += glyph->width;
    }
    return x;
}

void Screen::reverse_row(int x, int y, int x_end) {
    if (y < 0 || y >= height_) return;
    for (int i = std::max(x, 0); i < std::min(x_end, width_); ++i)
        cells_[index(i, y)].style.reverse = true;
}

std::string Screen::render() {
    std::string out;
    Style pen;
    int cursor_x = -1;
    int cursor_y = -1;
    if (full_redraw_) out += "\x1b[0m\x1b[2J";
    for (int y = 0; y < height_; ++y) {
        // After a clear, the blank ends of a row need not be written.
        int first = 0;
        int end = width_;
        if (full_redraw_) {
            while (first < end && cells_[index(first, y)] == blank) ++first;
            while (end > first && cells_[index(end - 1, y)] == blank) --end;
        }
        for (int x = first; x < end; ++x) {
            const Cell& cell = cells_[index(x, y)];
            if (!full_redraw_) {
                Cell& sent = sent_[index(x, y)];
                if (cell == sent) continue;
                sent = cell;
            }
            // The right half of a wide glyph goes out with its left half.
            if (cell.width == 0) continue;
            if (x != cursor_x || y != cursor_y) append_move(out, x, y);
            if (cell.style != pen) append_sgr(out, cell.style, colour_);
            pen = cell.style;
            out += cell.text();
            cursor_x = x + cell.width;
            cursor_y = y;
        }
    }
    if (pen != Style{}) out += "\x1b[0m";
    if (full_redraw_) sent_ = cells_;  // otherwise kept up to date cell by cell
    full_redraw_ = false;
    return out;
}

}  // namespace qelm::tui
