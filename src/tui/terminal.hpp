// The terminal itself: raw input mode, the alternate screen, the cursor,
// its size, and one blocking wait for input or a resize.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/descriptor.hpp"
#include "common/result.hpp"

namespace qelm::tui {

struct TerminalSize {
    int width = 80;
    int height = 24;
};

enum class Wake { input, resize, interrupted, resumed };

// Input is read from standard input, output written to standard output
// with write(2). Every mode change records its undo as it is made, so the
// undo steps (and restore_quietly) reverse exactly what was done, and the
// signal handlers can undo it too if the process is ended meanwhile.
// Errors are the operating system's descriptions (os_error_text).
class Terminal {
public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // Puts the previous signal handlers back and closes the wake-up pipe.
    // Terminal modes are undone only by the leave/show steps.
    ~Terminal();

    // The wake-up pipe and the signal handlers; nothing on the terminal yet.
    Result<void> open();

    // No echo, no line editing, no signals from keys (Ctrl+C is a key), no
    // flow control; output processing stays on so a stray line feed on
    // standard output or error still starts a new line.
    Result<void> enter_raw_mode();
    Result<void> enter_alternate_screen();
    Result<void> hide_cursor();  // once; later calls do nothing

    // Each undoes its own step if it was done, else does nothing.
    Result<void> leave_raw_mode();
    Result<void> leave_alternate_screen();
    Result<void> show_cursor();
    // Undoes every step still done, ignoring failures (after a failed set-up).
    void restore_quietly();
    // After a stop (job control), which gave the terminal back as it was:
    // raw mode and the alternate screen again, from the terminal's settings
    // now; the cursor is hidden again by the next frame.
    Result<void> resume();

    Result<void> write(std::string_view bytes);
    // From standard output; 80 x 24 when it has no size.
    TerminalSize size() const;

    // Blocks, with no timeout, until input is ready, the window was resized,
    // the process was continued after a stop, or an ending signal was passed
    // on to a handler that returned.
    Result<Wake> wait();
    // What one read returns (possibly nothing after an interruption).
    Result<std::string> read_input();
    // True when input can be read without waiting.
    bool input_waiting();

private:
    // Sends `sequence` to turn the mode recorded in `done` on or off.
    Result<void> set_screen_mode(bool& done, void (*note)(bool), std::string_view sequence,
                                 bool on);

    std::optional<termios> saved_;
    bool alternate_ = false;
    bool cursor_hidden_ = false;
    bool handlers_ = false;
    FileDescriptor wake_read_;  // closed after the handlers are removed
    FileDescriptor wake_write_;
};

}  // namespace qelm::tui
