// The bump command from the configuration to the commit, with real git and a
// bare origin: what it writes, prints and hands to `git add`.
#include "bump_command/run_bump.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <string>

#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;

const std::string commit_line = "Running: git commit -m Bump version from 1.0.0 to 1.0.1\n";

// Listed out of order, b.txt twice, a.txt with two matching lines; a/z.txt
// sorts before a.txt by component ("a" < "a.txt") though not as plain text.
Config sample_config() {
    Config config;
    config.current_version = "1.0.0";
    config.file = {{"b.txt", {}}, {"a.txt", {}}, {"a/z.txt", {}}, {"b.txt", {}}};
    config.git.actions = {ActionConfig::commit};
    return config;
}

void write_sample_files(const fs::path& work) {
    write_file(work / "b.txt", "1.0.0\n");
    write_file(work / "a.txt", "x 1.0.0\ny\nz 1.0.0\n");
    fs::create_directory(work / "a");
    write_file(work / "a/z.txt", "1.0.0\n");
    write_file(work / "other.txt", "1.0.0\n");  // holds the version but is not listed
}

std::string updated(const std::string& parent, const std::string& name, int line) {
    std::string shown =
        parent.empty() ? "\x1b[1;35m" + name : "\x1b[1;34m" + parent + "/\x1b[35m" + name;
    return "  Updated " + shown + "\x1b[0m:" + std::to_string(line) + "\n";
}

std::string added(const std::string& relative) {
    return "Running: git add " + (fs::current_path() / relative).string() + "\n";
}

TEST(RunBump, StagesEachChangedFileOnceInPathOrder) {
    GitSandbox box;
    write_sample_files(box.work);
    OutputCapture capture;
    Result<void> result = run_bump(sample_config(), {.yes = true});
    Captured printed = capture.finish();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(printed.out, "Applying 5 change(s)...\n" + updated("", "b.txt", 1) +
                               updated("", "a.txt", 1) + updated("", "a.txt", 3) +
                               updated("a", "z.txt", 1) + updated("", "b.txt", 1) +
                               added("a/z.txt") + added("a.txt") + added("b.txt") + commit_line);
    EXPECT_EQ(printed.err, "");
    EXPECT_EQ(read_file(box.work / "a.txt"), "x 1.0.1\ny\nz 1.0.1\n");
    EXPECT_EQ(box.git("show --name-only --format= HEAD"), "a.txt\na/z.txt\nb.txt");
    EXPECT_EQ(box.git("status --porcelain"), "?? other.txt");
}

// The review screen on a pseudo-terminal: the changes switched off there are
// not written, and a file left without a selected change is not staged.
TEST(RunBump, StagesOnlyTheFilesOfSelectedChanges) {
    GitSandbox box;
    write_sample_files(box.work);
    Config config = sample_config();
    config.file.pop_back();  // b.txt:1, a.txt:1, a.txt:3, a/z.txt:1

    int master = -1;
    int slave = -1;
    winsize size{24, 80, 0, 0};
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(master);
        ::close(report[0]);
        if (::login_tty(slave) != 0) ::_exit(90);
        Result<void> result = run_bump(config, {});
        std::string text = result ? "ok" : result.error();
        [[maybe_unused]] ssize_t n = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(slave);
    ::close(report[1]);

    // Reads the terminal until the child's report ends (or ten seconds pass).
    std::string screen;
    std::string outcome;
    bool typed = false;
    for (int waited = 0; waited < 10000; waited += 20) {
        pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
        ::poll(fds, 2, 20);
        char buffer[4096];
        if (fds[0].revents & POLLIN)
            if (ssize_t n = ::read(master, buffer, sizeof buffer); n > 0)
                screen.append(buffer, static_cast<std::size_t>(n));
        if (!typed && screen.find("enter: apply") != std::string::npos) {
            // Off: the first change (b.txt) and the third (a.txt's second line).
            ASSERT_EQ(::write(master, " jj \r", 5), 5);
            typed = true;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            ssize_t n = ::read(report[0], buffer, sizeof buffer);
            if (n <= 0) break;
            outcome.append(buffer, static_cast<std::size_t>(n));
        }
    }
    for (pollfd fd{master, POLLIN, 0}; ::poll(&fd, 1, 0) > 0;) {
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        screen.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    ::close(report[0]);

    ASSERT_EQ(outcome, "ok");
    // What the command printed after the screen closed, without the
    // terminal's carriage returns.
    std::size_t left = screen.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << screen;
    std::string after = screen.substr(left);
    std::erase(after, '\r');
    EXPECT_EQ(after, "\x1b[?1049l\x1b[?25hApplying 2 change(s)...\n" + updated("", "a.txt", 1) +
                         updated("a", "z.txt", 1) + added("a/z.txt") + added("a.txt") +
                         commit_line);
    EXPECT_EQ(read_file(box.work / "a.txt"), "x 1.0.1\ny\nz 1.0.0\n");
    EXPECT_EQ(read_file(box.work / "b.txt"), "1.0.0\n");
    EXPECT_EQ(box.git("show --name-only --format= HEAD"), "a.txt\na/z.txt");
    EXPECT_EQ(box.git("status --porcelain"), "?? b.txt\n?? other.txt");
}

}  // namespace
}  // namespace qelm
