#include "tui/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "common/os_error.hpp"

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
    struct sigaction previous[ending_count] {};
    bool replaced[ending_count]{};
    struct sigaction previous_winch {};
    bool winch_replaced = false;
    volatile sig_atomic_t resumed = 0;
    struct sigaction stop_action {};
    struct sigaction previous_stop {};
    bool stop_replaced = false;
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
    for (std::size_t i = 0; i < ending_count; ++i) {
        if (ending_signals[i] != signal_number) continue;
        ::sigaction(signal_number, &state.previous[i], nullptr);
        state.replaced[i] = false;
    }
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
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t only_stop;
    sigset_t before;
    sigemptyset(&only_stop);
    sigaddset(&only_stop, SIGTSTP);
    ::raise(SIGTSTP);                                     // pending: this handler blocks it
    ::pthread_sigmask(SIG_UNBLOCK, &only_stop, &before);  // stopped here until SIGCONT
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &state.stop_action, nullptr);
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

struct sigaction action_for(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : ending_signals) sigaddset(&action.sa_mask, s);
    sigaddset(&action.sa_mask, SIGWINCH);
    sigaddset(&action.sa_mask, SIGTSTP);
    return action;
}

// An ignored signal stays ignored (a job started without job control).
bool ignored(const struct sigaction& action) {
    return action.sa_handler == SIG_IGN && !(action.sa_flags & SA_SIGINFO);
}

}  // namespace

Result<void> install_signal_handlers(int wake_fd) {
    state.resized = 0;
    state.interrupted = 0;
    state.resumed = 0;
    state.wake_fd = wake_fd;
    struct sigaction resize = action_for(on_resize);
    if (::sigaction(SIGWINCH, &resize, &state.previous_winch) != 0) return os_error();
    state.winch_replaced = true;
    struct sigaction ending = action_for(on_ending_signal);
    for (std::size_t i = 0; i < ending_count; ++i) {
        struct sigaction current {};
        if (::sigaction(ending_signals[i], nullptr, &current) != 0) return os_error();
        if (ignored(current)) continue;
        state.previous[i] = current;
        if (::sigaction(ending_signals[i], &ending, nullptr) != 0) return os_error();
        state.replaced[i] = true;
    }
    if (::sigaction(SIGTSTP, nullptr, &state.previous_stop) != 0) return os_error();
    if (ignored(state.previous_stop)) return {};
    state.stop_action = action_for(on_stop);
    if (::sigaction(SIGTSTP, &state.stop_action, nullptr) != 0) return os_error();
    state.stop_replaced = true;
    return {};
}

void remove_signal_handlers() {
    for (std::size_t i = 0; i < ending_count; ++i) {
        if (state.replaced[i]) ::sigaction(ending_signals[i], &state.previous[i], nullptr);
        state.replaced[i] = false;
    }
    if (state.winch_replaced) ::sigaction(SIGWINCH, &state.previous_winch, nullptr);
    state.winch_replaced = false;
    if (state.stop_replaced) ::sigaction(SIGTSTP, &state.previous_stop, nullptr);
    state.stop_replaced = false;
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
