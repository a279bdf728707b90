#include "tui/wrap.hpp"

#include <algorithm>
#include <vector>

namespace qelm::tui {
namespace {

struct StyledGlyph {
    Glyph glyph;
    Style style;
};

// Places glyphs row by row. A word is held back until it ends, so it can
// move whole to the next row; once it is known to be longer than a row it
// is placed at once, broken at the row's end.
class Wrapper {
public:
    Wrapper(Screen& screen, Rect area) : screen_(screen), area_(area) {}

    bool full() const { return row_ >= area_.height; }
    int rows_used() const { return std::min(std::max(used_, 1), area_.height); }

    void add(Glyph glyph, Style style) {
        if (full() || glyph.width > area_.width) return;  // never fits: dropped
        StyledGlyph g{std::move(glyph), style};
        if (is_break_space(first_code_point(g.glyph.text))) {
            finish_word();
            place_wrapping(g);
        } else if (breaking_) {
            place_wrapping(g);
        } else {
            word_width_ += g.glyph.width;
            word_.push_back(std::move(g));
            if (word_width_ > area_.width) break_word();
        }
    }

    void finish_word() {
        breaking_ = false;
        if (word_.empty()) return;
        if (col_ + word_width_ > area_.width) new_row();
        for (const auto& g : word_) place(g);
        clear_word();
    }

private:
    void break_word() {
        breaking_ = true;
        if (col_ > 0) new_row();
        for (const auto& g : word_) place_wrapping(g);
        clear_word();
    }

    void clear_word() {
        word_.clear();
        word_width_ = 0;
    }

    void place_wrapping(const StyledGlyph& g) {
        if (col_ + g.glyph.width > area_.width) new_row();
        place(g);
    }

    void place(const StyledGlyph& g) {
        if (full()) return;
        screen_.put_glyph(area_.x + col_, area_.y + row_, g.glyph, g.style, area_.x + area_.width);
        col_ += g.glyph.width;
        used_ = row_ + 1;
    }

    void new_row() {
        ++row_;
        col_ = 0;
    }

    Screen& screen_;
    Rect area_;
    std::vector<StyledGlyph> word_;
    int word_width_ = 0;
    bool breaking_ = false;
    int row_ = 0;
    int col_ = 0;
    int used_ = 0;
};

}  // namespace

int draw_wrapped(Screen& screen, Rect area, std::span<const Piece> pieces) {
    if (area.width <= 0 || area.height <= 0) return 0;
    Wrapper wrapper(screen, area);
    for (const Piece& piece : pieces) {
        GlyphReader reader(piece.text);
        while (!wrapper.full()) {
            auto glyph = reader.next();
            if (!glyph) break;
            wrapper.add(std::move(*glyph), piece.style);
        }
    }
    wrapper.finish_word();
    return wrapper.rows_used();
}

}  // namespace qelm::tui
