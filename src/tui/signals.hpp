// Signal handling while the review screen holds the terminal.
//
// A signal that ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT) first
// undoes the terminal modes in force: raw mode off, main screen back, cursor
// shown, using only tcsetattr and write. It then puts the previous
// disposition back and raises the signal again, so the process ends as it
// would have. A signal that was ignored stays ignored. If the previous
// disposition was a handler that lets the process go on, the screen is told
// through interrupting_signal() and ends.
//
// SIGTSTP (job control) undoes the terminal modes the same way, stops the
// process, and once it is continued marks a resume, so that the screen
// enters its modes again and redraws.
//
// SIGWINCH marks a resize. All three kinds write one byte to a wake-up pipe, so a
// poll() on the terminal and the pipe returns at once (the self-pipe trick).
#pragma once

#include <signal.h>
#include <termios.h>

#include "common/result.hpp"

namespace qelm::tui {

Result<void> install_signal_handlers(int wake_fd);
// Puts back the handlers that were in place before install_signal_handlers.
void remove_signal_handlers();

// What a signal handler has to undo; kept up to date by the terminal layer
// before each change takes effect and after each undo.
void note_raw_mode(const termios* saved);  // nullptr: raw mode is off
void note_alternate_screen(bool on);
void note_cursor_hidden(bool hidden);

// True once per SIGWINCH since the last call.
bool take_resize();
// The ending signal that was passed on to a handler that returned, or 0.
int interrupting_signal();
// True once after the process was stopped by SIGTSTP and continued.
bool take_resume();

// Holds SIGTSTP back while it lives, so that a stop never falls in the
// middle of a frame; a stop that came meanwhile takes effect at the end.
class StopsHeld {
public:
    StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;
    ~StopsHeld();

private:
    sigset_t before_;
};

}  // namespace qelm::tui
