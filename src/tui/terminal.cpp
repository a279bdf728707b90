/*
 * Wraps standard input and output as the terminal. open() makes a non-blocking wake-up pipe and
 * installs the signal handlers that write to it. Each enter/leave step records its mode with the
 * signal layer through the note_* calls: before the mode takes effect, and only after it is
 * undone. That way a handler that runs mid-change still undoes whatever could be in force. wait()
 * reads the flags the handlers set and polls standard input together with the pipe.
 */
#include "tui/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "common/os_error.hpp"
#include "tui/signals.hpp"

namespace qelm::tui {
namespace {

// Input translation, echo, line editing and key signals are cleared and characters are made 8-bit;
// c_oflag is left alone. VMIN 1 with VTIME 0 makes each read block until at least one byte
// arrives.
termios raw_from(termios mode) {
    mode.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

}  // namespace

Terminal::~Terminal() {
    if (handlers_) remove_signal_handlers();
}

Result<void> Terminal::open() {
    int fds[2];
    // Non-blocking, so a handler's write to a full pipe fails instead of blocking, and the drain
    // in wait() stops once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return os_error();
    wake_read_.reset(fds[0]);
    wake_write_.reset(fds[1]);
    // Set before installing, so the destructor calls remove_signal_handlers even when installation
    // fails partway.
    handlers_ = true;
    return install_signal_handlers(wake_write_.get());
}

Result<void> Terminal::enter_raw_mode() {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return os_error();
    termios raw = raw_from(saved);
    // Noted before tcsetattr, so a signal arriving in between restores the saved settings; the
    // note is withdrawn if tcsetattr fails.
    note_raw_mode(&saved);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        int code = errno;
        note_raw_mode(nullptr);
        return os_error(code);
    }
    // saved_ stands for raw mode being on: leave_raw_mode and resume test it.
    saved_ = saved;
    return {};
}

Result<void> Terminal::set_screen_mode(bool& done, void (*note)(bool), std::string_view sequence,
                                       bool on) {
    // A repeated call sends nothing, e.g. a second hide_cursor.
    if (done == on) return {};
    // The signal handlers learn of a mode before it is sent, and forget it
    // only once it is undone.
    if (on) note(true);
    auto written = write(sequence);
    if (!written) {
        if (on) note(false);
        return written;
    }
    done = on;
    if (!on) note(false);
    return {};
}

Result<void> Terminal::enter_alternate_screen() {
    return set_screen_mode(alternate_, note_alternate_screen, "\x1b[?1049h", true);
}

Result<void> Terminal::hide_cursor() {
    return set_screen_mode(cursor_hidden_, note_cursor_hidden, "\x1b[?25l", true);
}

Result<void> Terminal::leave_raw_mode() {
    if (!saved_) return {};
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &*saved_) != 0) return os_error();
    // Cleared only after the restore succeeds, so a failed one can be retried.
    saved_.reset();
    note_raw_mode(nullptr);
    return {};
}

Result<void> Terminal::leave_alternate_screen() {
    return set_screen_mode(alternate_, note_alternate_screen, "\x1b[?1049l", false);
}

Result<void> Terminal::show_cursor() {
    return set_screen_mode(cursor_hidden_, note_cursor_hidden, "\x1b[?25h", false);
}

// Same order as the handlers' undo_modes; each step runs even if the one before failed.
void Terminal::restore_quietly() {
    (void)leave_raw_mode();
    (void)leave_alternate_screen();
    (void)show_cursor();
}

// The stop handler already undid the modes, so these records are stale. They are cleared so the
// enter steps really send again: with alternate_ still true, set_screen_mode would return at once.
// Raw mode is rebuilt from the settings read now.
Result<void> Terminal::resume() {
    bool raw = saved_.has_value();
    bool alternate = alternate_;
    saved_.reset();
    alternate_ = false;
    cursor_hidden_ = false;
    if (raw)
        if (auto entered = enter_raw_mode(); !entered) return entered;
    if (alternate) return enter_alternate_screen();
    return {};
}

Result<void> Terminal::write(std::string_view bytes) {
    StopsHeld whole;  // a frame is never cut in two by a stop
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (errno != EINTR) {
            return os_error();
        }
    }
    return {};
}

TerminalSize Terminal::size() const {
    winsize ws{};
    // A failed query, or a size of zero in either direction, falls back to the 80 x 24 defaults.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
    return {ws.ws_col, ws.ws_row};
}

Result<Wake> Terminal::wait() {
    for (;;) {
        // Flags are checked before every poll, so a signal that lands just before poll is still
        // reported. Each take_* clears its flag, so one resize is reported once.
        if (interrupting_signal() != 0) return Wake::interrupted;
        if (take_resume()) return Wake::resumed;
        if (take_resize()) return Wake::resize;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return os_error();
        }
        // The pipe is drained to empty and the loop goes back to the flags; input still ready is
        // reported on the next round.
        if (fds[1].revents != 0) {
            char drain[64];
            while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
            }
            continue;  // the flags say why
        }
        // Also on hang-up or error: the read reports it.
        if (fds[0].revents != 0) return Wake::input;
    }
}

Result<std::string> Terminal::read_input() {
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    // End of input on a terminal means it is gone.
    if (n == 0) return os_error(EIO);
    // An interrupted or not-ready read gives an empty string rather than an error.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return std::string();
    return os_error();
}

bool Terminal::input_waiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // A zero timeout makes this a check that never blocks.
    return ::poll(&in, 1, 0) > 0 && (in.revents & POLLIN) != 0;
}

}  // namespace qelm::tui
