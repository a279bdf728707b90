#include "tui/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/os_error.hpp"
#include "common/sigchain.hpp"

namespace qelm::tui {
namespace {

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t ending_count = std::size(ending_signals);

// Everything the handlers read. Written only with the handlers' signals
// blocked or before the flag that makes it relevant is set.
struct HandlerState {
    termios saved{};
    volatile sig_atomic_t raw = 0;
    volatile sig_atomic_t alternate = 0;
    volatile sig_atomic_t cursor_hidden = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t wake_fd = -1;
    volatile sig_atomic_t resumed = 0;
    PushId ending_pushes[ending_count]{};
    PushId winch_push = 0;
    PushId stop_push = 0;
};

HandlerState state;

void write_quietly(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wake() {
    int fd = state.wake_fd;
    if (fd >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);  // a full pipe already wakes
    }
}

// Same order as the normal teardown.
void undo_modes() {
    if (state.raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
        state.raw = 0;
    }
    if (state.alternate) {
        write_quietly(STDOUT_FILENO, "\x1b[?1049l");
        state.alternate = 0;
    }
    if (state.cursor_hidden) {
        write_quietly(STDOUT_FILENO, "\x1b[?25h");
        state.cursor_hidden = 0;
    }
}

extern "C" void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    undo_modes();
    use_signal_below(signal_number);
    state.interrupted = signal_number;
    wake();
    // Delivered with the previous disposition as soon as this handler returns.
    ::raise(signal_number);
    errno = saved_errno;
}

// Job control (SIGTSTP): the terminal is given back as it was, the process
// stops as the default action would stop it, and once continued (SIGCONT)
// this handler is put back and the screen told to take the terminal again.
extern "C" void on_stop(int) {
    int saved_errno = errno;
    undo_modes();
    use_signal_default(SIGTSTP);
    sigset_t only_stop;
    sigset_t before;
    sigemptyset(&only_stop);
    sigaddset(&only_stop, SIGTSTP);
    ::raise(SIGTSTP);                                     // pending: this handler blocks it
    ::pthread_sigmask(SIG_UNBLOCK, &only_stop, &before);  // stopped here until SIGCONT
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    use_signal_top(SIGTSTP);
    state.resumed = 1;
    wake();
    errno = saved_errno;
}

extern "C" void on_resize(int) {
    int saved_errno = errno;
    state.resized = 1;
    wake();
    errno = saved_errno;
}

// SA_RESTART: the screen's own reads and writes go on after a resize.
SignalAction action_for(SignalHandler handler) {
    return {handler, SA_RESTART, {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP}};
}

}  // namespace

Result<void> install_signal_handlers(int wake_fd) {
    state.resized = 0;
    state.interrupted = 0;
    state.resumed = 0;
    state.wake_fd = wake_fd;
    state.winch_push = push_signal(SIGWINCH, action_for(on_resize));
    if (state.winch_push == 0) return os_error(EAGAIN);
    // An ignored signal stays ignored (a job started without job control).
    for (std::size_t i = 0; i < ending_count; ++i)
        state.ending_pushes[i] =
            push_signal(ending_signals[i], action_for(on_ending_signal), PushWhen::unless_ignored);
    state.stop_push = push_signal(SIGTSTP, action_for(on_stop), PushWhen::unless_ignored);
    return {};
}

void remove_signal_handlers() {
    for (std::size_t i = 0; i < ending_count; ++i)
        pop_signal(ending_signals[i], std::exchange(state.ending_pushes[i], 0));
    pop_signal(SIGWINCH, std::exchange(state.winch_push, 0));
    pop_signal(SIGTSTP, std::exchange(state.stop_push, 0));
    state.wake_fd = -1;
}

void note_raw_mode(const termios* saved) {
    if (saved) {
        state.saved = *saved;
        std::atomic_signal_fence(std::memory_order_seq_cst);  // saved before it counts
        state.raw = 1;
    } else {
        state.raw = 0;
    }
}

void note_alternate_screen(bool on) { state.alternate = on; }
void note_cursor_hidden(bool hidden) { state.cursor_hidden = hidden; }

bool take_resize() {
    if (!state.resized) return false;
    state.resized = 0;
    return true;
}

int interrupting_signal() { return state.interrupted; }

bool take_resume() {
    if (!state.resumed) return false;
    state.resumed = 0;
    return true;
}

StopsHeld::StopsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &stop, &before_);
}

StopsHeld::~StopsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace qelm::tui
