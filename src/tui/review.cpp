#include "tui/review.hpp"

#include <cerrno>
#include <deque>
#include <exception>
#include <new>
#include <optional>

#include "common/os_error.hpp"
#include "common/output.hpp"
#include "tui/keys.hpp"
#include "tui/review_draw.hpp"
#include "tui/review_keys.hpp"
#include "tui/terminal.hpp"

namespace qelm {
namespace {

using tui::Event;
using tui::Terminal;

// Raw mode, then the alternate screen; the screen surface itself needs
// nothing from the terminal but its size.
Result<void> set_up(Terminal& terminal) {
    if (auto opened = terminal.open(); !opened) return opened;
    if (auto raw = terminal.enter_raw_mode(); !raw) return raw;
    return terminal.enter_alternate_screen();
}

// Raw mode off first: if that fails, nothing else is tried. A cursor that
// cannot be shown again is reported and otherwise ignored.
Result<Review> tear_down(Terminal& terminal, Result<Review> outcome) {
    if (auto raw = terminal.leave_raw_mode(); !raw) return fail(raw.error());
    if (auto screen = terminal.leave_alternate_screen(); !screen) return fail(screen.error());
    if (auto cursor = terminal.show_cursor(); !cursor)
        err("Failed to show the cursor: " + cursor.error() + "\n");
    return outcome;
}

class ReviewLoop {
public:
    ReviewLoop(Terminal& terminal, const std::vector<Change>& changes, tui::Selection& selected)
        : terminal_(terminal), changes_(changes), selected_(selected), screen_(0, 0) {
        auto size = terminal_.size();
        screen_.resize(size.width, size.height);
    }

    Result<Review> run() {
        for (;;) {
            if (auto drawn = draw(); !drawn) return fail(drawn.error());
            auto event = next_event();
            if (!event) return fail(event.error());
            if (!*event) continue;  // a resize, or input that was no key
            switch (tui::handle_key(cursor_, **event, selected_)) {
                case tui::KeyEffect::confirm: return Review::confirmed;
                case tui::KeyEffect::cancel: return Review::cancelled;
                case tui::KeyEffect::none: break;
            }
        }
    }

private:
    // The frame at the terminal's size now; only changed cells go out.
    Result<void> draw() {
        auto size = terminal_.size();
        if (size.width != screen_.width() || size.height != screen_.height())
            screen_.resize(size.width, size.height);
        tui::draw_review(screen_, changes_, selected_, cursor_);
        if (auto hidden = terminal_.hide_cursor(); !hidden) return hidden;
        return terminal_.write(screen_.render());
    }

    // One key press, or nothing when the wait ended for another reason.
    Result<std::optional<Event>> next_event() {
        if (queued_.empty()) {
            auto wake = terminal_.wait();
            if (!wake) return fail(wake.error());
            if (*wake == tui::Wake::interrupted) return os_error(EINTR);
            if (*wake == tui::Wake::resumed)
                if (auto resumed = terminal_.resume(); !resumed) return fail(resumed.error());
            if (*wake == tui::Wake::resize || *wake == tui::Wake::resumed) {
                screen_.invalidate();  // the terminal's content is unknown
                return std::nullopt;
            }
            if (auto read = read_keys(); !read) return fail(read.error());
        }
        if (queued_.empty()) return std::nullopt;
        Event event = queued_.front();
        queued_.pop_front();
        return event;
    }

    // Reads what the terminal has; a sequence left unfinished once nothing
    // more is waiting is taken as it stands (a lone ESC is the Esc key).
    Result<void> read_keys() {
        for (;;) {
            auto bytes = terminal_.read_input();
            if (!bytes) return fail(bytes.error());
            for (const Event& e : decoder_.feed(*bytes)) queued_.push_back(e);
            if (!decoder_.pending()) return {};
            if (!terminal_.input_waiting()) break;
        }
        for (const Event& e : decoder_.finish()) queued_.push_back(e);
        return {};
    }

    Terminal& terminal_;
    const std::vector<Change>& changes_;
    tui::Selection& selected_;
    tui::Screen screen_;
    tui::Cursor cursor_;
    tui::KeyDecoder decoder_;
    std::deque<Event> queued_;
};

// The flags live in a compact copy while the screen runs and go back into
// the records however the loop ends.
Result<Review> run_loop(Terminal& terminal, std::vector<Change>& changes) {
    tui::Selection selected;
    Result<Review> outcome;
    try {
        selected = tui::selection_of(changes);
        outcome = ReviewLoop(terminal, changes, selected).run();
    } catch (const std::bad_alloc&) {
        outcome = os_error(ENOMEM);
    } catch (const std::exception& e) {
        outcome = fail(e.what());
    }
    for (std::size_t i = 0; i < selected.size(); ++i) changes[i].selected = selected[i];
    return outcome;
}

}  // namespace

Result<Review> review_changes(std::vector<Change>& changes) {
    if (changes.empty()) return Review::confirmed;
    flush_out();
    Terminal terminal;
    if (auto ready = set_up(terminal); !ready) {
        terminal.restore_quietly();
        return fail(ready.error());
    }
    return tear_down(terminal, run_loop(terminal, changes));
}

}  // namespace qelm
