// The review screen run for real: a child process on a new pseudo-terminal
// calls review_changes while the test reads the screen and types keys.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tui/review.hpp"

namespace qelm {
namespace {

// Upper bound in milliseconds on every wait in this fixture. wait_for and finish count it in 50 ms
// steps, so they make about 200 polls before giving up.
constexpr int guard_ms = 10000;  // a stuck child fails the test instead of hanging it
// expect_terminal_restored requires the child's whole screen output to begin with enter_alternate
// and end with leave_and_show, so nothing may be written before entering or after leaving.
constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_and_show = "\x1b[?1049l\x1b[?25h";
// The test waits for this text before typing. Once it is on screen the first frame is drawn, so
// typed keys reach a running review instead of arriving before it starts.
constexpr std::string_view frame_drawn = "enter: apply";

// Builds three changes, to file0.txt through file2.txt, with line indexes 0 to 2. The tests expect
// each one to start selected, as the "cancelled 111" outcome for "q" shows.
std::vector<Change> sample_changes() {
    std::vector<Change> changes;
    for (std::size_t i = 0; i < 3; ++i) {
        ChangeContent change;
        change.file = "/project/file" + std::to_string(i) + ".txt";
        change.line_index = i;
        change.old_line = "version = 1.2.3";
        change.new_line = "version = 1.3.0";
        changes.emplace_back(change);
    }
    return changes;
}

// What the child reports: the outcome and the flags, e.g. "confirmed 011".
std::string outcome_text(const Result<Review>& result, const std::vector<Change>& changes) {
    // The error text is followed by a space so the flags always come after a separator; with an
    // empty list the text ends in that space, as in "confirmed ".
    std::string text = !result                        ? "error:" + result.error() + " "
                       : *result == Review::confirmed ? "confirmed "
                                                      : "cancelled ";
    // Writes one digit per change in list order, read from the child's copy after review_changes
    // may have toggled it.
    for (const auto& c : changes) text += c.selected ? '1' : '0';
    return text;
}

// Compares only the four flag words and the control characters; the speed fields of termios are
// not compared.
bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The child starts from the default handling of the signals that end it,
// whatever the test runner inherited (nohup ignores SIGHUP).
void reset_ending_signals() {
    // Both the signal actions and the blocked mask are reset, since a blocked SIGTERM or SIGHUP
    // would also keep the signal tests from ending the child.
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs one child at a time. start forks it onto a new pseudo-terminal, wait_for and type drive it,
// finish collects its report and exit status, and TearDown kills and reaps whatever is left. Tests
// that loop call TearDown themselves and set the descriptors to -1 so the next start opens fresh
// ones.
class PtyReview : public ::testing::Test {
protected:
    // -1 means there is no child to kill. finish sets it back to -1 after reaping, so TearDown
    // never signals a pid that may have been reused.
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open here so the mode can be read after the child ends
    // Read end of the pipe the child writes its outcome to just before _exit. End of file on it
    // means the child's end is closed because the child exited or was killed.
    int report = -1;
    termios before{};
    // Everything the child wrote to the terminal, accumulated across reads. Tests search it from
    // an offset to look only at output that came after a given step.
    std::string output;
    std::string reported;
    int status = 0;

    // SIGKILL followed by waitpid makes sure a child left running by a failed assertion does not
    // outlive the test.
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {master, slave, report})
            if (fd >= 0) ::close(fd);
    }

    // `prepare` runs in the child just before review_changes.
    void start(std::vector<Change> changes, void (*prepare)() = nullptr) {
        // 24 rows by 80 columns: the terminal size the child sees at start.
        winsize size{24, 80, 0, 0};
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        // The fresh terminal's mode before the child touches it, used as the reference in
        // expect_terminal_restored.
        ASSERT_EQ(::tcgetattr(slave, &before), 0);
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(master);
            ::close(pipe_fds[0]);
            // login_tty makes the slave the child's controlling terminal and its standard input,
            // output and error. If that fails the child exits with 90 and writes no report.
            if (::login_tty(slave) != 0) ::_exit(90);
            reset_ending_signals();
            if (prepare) prepare();
            // changes is the child's own copy after fork, so any flags the review sets reach the
            // parent only through the report text.
            auto result = review_changes(changes);
            std::string text = outcome_text(result, changes);
            // _exit instead of returning keeps the child from running the parent's gtest code and
            // atexit handlers.
            [[maybe_unused]] ssize_t n = ::write(pipe_fds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        // The parent has already closed its write end, so reads on report hit end of file as soon
        // as the child's end closes.
        report = pipe_fds[0];
    }

    // Waits up to timeout_ms for screen output, then reads at most 4096 bytes once. A timeout or
    // an error appends nothing.
    void read_some(int timeout_ms) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0) return;
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }

    // Reads the screen until `marker` shows up after `from`.
    bool wait_for(std::string_view marker, std::size_t from = 0) {
        // Each pass adds 50 ms whether or not poll actually timed out, so the limit is
        // approximate. Returns false once the count passes guard_ms without finding the marker.
        for (int waited = 0; output.find(marker, from) == std::string::npos; waited += 50) {
            if (waited > guard_ms) return false;
            read_some(50);
        }
        return true;
    }

    void type(std::string_view keys) {
        // A short write fails the test, since a partial key sequence would otherwise reach the
        // child.
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits for the child to end, keeping the screen output drained.
    void finish() {
        // Screen output is also drained on every pass, so a child blocked writing to the terminal
        // can still go on and exit.
        for (int waited = 0;; waited += 50) {
            ASSERT_LE(waited, guard_ms) << "the child did not end";
            read_some(0);
            pollfd fd{report, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t n = ::read(report, buffer, sizeof buffer);
            // End of file (or an error) stops the loop. A child killed by a signal reaches this
            // point with reported still empty.
            if (n <= 0) break;
            reported.append(buffer, static_cast<std::size_t>(n));
        }
        // The report pipe has already closed, so this waitpid only waits for a child that has
        // exited or is exiting.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        pid = -1;
        // Keeps reading until a pass adds nothing, so output ends with the last bytes the child
        // wrote; expect_terminal_restored checks that ending.
        for (std::size_t last = 0; last != output.size();) {
            last = output.size();
            read_some(0);
        }
    }

    // Reads the mode through the slave, which the parent keeps open, after the child has ended.
    void expect_terminal_restored() {
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_TRUE(same_mode(before, after));
        EXPECT_TRUE(output.starts_with(enter_alternate)) << output.substr(0, 20);
        EXPECT_TRUE(output.ends_with(leave_and_show));
    }
};

TEST_F(PtyReview, KeysTypedOnARealTerminal) {
    struct Case {
        const char* name;
        std::string keys;
        std::string outcome;
    };
    // Traces: " \r" toggles the first change off, giving 011; "j \r" moves down and toggles the
    // second, giving 101. The \x03 byte is expected to have no effect, so the "q" after it cancels
    // with all flags still 111.
    const Case cases[] = {
        {"toggle_then_enter", " \r", "confirmed 011"},
        {"down_toggle_enter", "j \r", "confirmed 101"},
        {"q_cancels", "q", "cancelled 111"},
        {"ctrl_c_is_only_a_key", "\x03q", "cancelled 111"},
        {"lone_escape_cancels", "\x1b", "cancelled 111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        reported.clear();
        start(sample_changes());
        ASSERT_TRUE(wait_for(frame_drawn));
        EXPECT_NE(output.find("\x1b[?25l"), std::string::npos);  // cursor hidden while drawing
        type(c.keys);
        finish();
        EXPECT_EQ(reported, c.outcome);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        expect_terminal_restored();
        // Tearing down by hand and resetting the descriptors lets the next iteration start fresh
        // without leaking descriptors or closing the wrong ones later.
        TearDown();
        master = slave = report = -1;
    }
}

// The flags start as 1, 0, 0. "j" moves to the second change and the space turns it on, giving
// 110.
TEST_F(PtyReview, StartsFromTheFlagsTheRecordsHold) {
    auto changes = sample_changes();
    changes[1].selected = false;
    changes[2].selected = false;
    start(changes);
    ASSERT_TRUE(wait_for(frame_drawn));
    type("j \r");
    finish();
    EXPECT_EQ(reported, "confirmed 110");
    expect_terminal_restored();
}

// With nothing to review, the test expects an immediate confirm with no screen output and an
// unchanged mode, so it calls finish without waiting for a frame.
TEST_F(PtyReview, EmptyListLeavesTheTerminalAlone) {
    start({});
    finish();
    EXPECT_EQ(reported, "confirmed ");
    EXPECT_EQ(output, "");
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_mode(before, after));
}

// Each signal must kill the child (checked with WTERMSIG), yet the restoring sequences and the
// original mode must already be in place, and no report may be written.
TEST_F(PtyReview, EndingSignalRestoresTheTerminalFirst) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        output.clear();
        reported.clear();
        start(sample_changes());
        ASSERT_TRUE(wait_for(frame_drawn));
        ASSERT_EQ(::kill(pid, signal_number), 0);
        finish();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(reported, "");
        expect_terminal_restored();
        TearDown();
        master = slave = report = -1;
    }
}

// Incremented by the handler in the child's memory; the parent never reads it.
volatile sig_atomic_t interrupts_seen = 0;
extern "C" void count_interrupt(int) { interrupts_seen = interrupts_seen + 1; }

// Passed as prepare, so it runs in the child after reset_ending_signals and replaces the default
// SIGINT action. sa_flags stays zero, so SA_RESTART is not set.
void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = count_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

// With a handler installed, SIGINT does not kill the child. The test expects review_changes to
// return the EINTR text with the toggled flags 011, and the child to exit normally.
TEST_F(PtyReview, SignalPassedToAHandlerEndsTheScreen) {
    start(sample_changes(), install_interrupt_handler);
    ASSERT_TRUE(wait_for(frame_drawn));
    // Output produced before the key is excluded from the search below.
    std::size_t mark = output.size();
    type(" ");
    // The signal goes only once the toggle is on screen (the first row's
    // check mark redrawn), so it cannot overtake the key.
    ASSERT_TRUE(wait_for("\x1b[2;5H", mark));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    finish();
    EXPECT_EQ(reported, std::string("error:") + std::strerror(EINTR) + " 011");
    EXPECT_TRUE(WIFEXITED(status));
    expect_terminal_restored();
}

TEST_F(PtyReview, ResizeRedrawsAtTheNewSize) {
    start(sample_changes());
    ASSERT_TRUE(wait_for(frame_drawn));
    type("j");
    // The mark is taken before resizing so the search below sees only the redraw.
    std::size_t mark = output.size();
    winsize size{30, 100, 0, 0};
    // TIOCSWINSZ on the master changes the size and sends SIGWINCH to the terminal's foreground
    // process group, which includes the child.
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    // The help row moves to row 30 after a full redraw.
    ASSERT_TRUE(wait_for("\x1b[30;2H", mark));
    std::string after_resize = output.substr(mark);
    EXPECT_NE(after_resize.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(after_resize.find("\xE2\x94\x90"),
              std::string::npos);  // the right-hand corners are drawn again
    type(" q");
    finish();
    // "j" moved the cursor before the resize, so the space toggles the second change off and "q"
    // cancels, giving 101.
    EXPECT_EQ(reported, "cancelled 101");  // the cursor stayed on the second change
    expect_terminal_restored();
}

// The child gets /dev/null as input and a pipe as output. review_changes is expected to fail with
// the ENOTTY message, leave the flags at 111 and write nothing to standard output.
TEST(ReviewWithoutTerminal, FailsWithTheSystemsErrorAndWritesNothing) {
    int out_pipe[2];
    int report_pipe[2];
    ASSERT_EQ(::pipe(out_pipe), 0);
    ASSERT_EQ(::pipe(report_pipe), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(out_pipe[1], STDOUT_FILENO);
        auto changes = sample_changes();
        std::string text = outcome_text(review_changes(changes), changes);
        [[maybe_unused]] ssize_t n = ::write(report_pipe[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out_pipe[1]);
    ::close(report_pipe[1]);
    // Reads until end of file, which comes only after the child's end closes because the parent
    // has already closed its own write ends.
    auto read_all = [](int fd) {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return text;
    };
    EXPECT_EQ(read_all(report_pipe[0]), "error:Inappropriate ioctl for device 111");
    EXPECT_EQ(read_all(out_pipe[0]), "");
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace qelm
