#include "git/runner.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;

using RunnerTest = StandInTest;

TEST_F(RunnerTest, ArgumentsArriveSeparateAndUnchanged) {
    write_recorder(bin / "probe", log);
    // The arguments include an empty string, shell metacharacters and a newline, and the log shows
    // each one arrived whole, with no shell in between.
    RunOutcome outcome =
        run_captured("probe", {"two words", "", "-x", "q\"uote", "$HOME", "*", "a\nb"});
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(read_file(log), "[two words][][-x][q\"uote][$HOME][*][a\nb]\n");
}

TEST_F(RunnerTest, ArgumentWithNulByteIsRefusedNotCut) {
    write_recorder(bin / "probe", log);
    // The length 8 keeps the NUL inside the argument; the runner refuses to start, and the probe
    // never writes its log.
    RunOutcome outcome = run_captured("probe", {"message", std::string("cut\0here", 8)});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.start_error, "Invalid argument");
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(RunnerTest, CapturedModeReadsEndOfInputAndKeepsStderrOnly) {
    // The script logs where its stdin points, writes a line to each stream and exits 3.
    write_script(bin / "probe", "readlink /proc/$$/fd/0 > " + quoted(log.string()) +
                                    "\necho to-stdout\necho to-stderr >&2\nexit 3\n");
    OutputCapture capture;
    RunOutcome outcome = run_captured("probe", {});
    Captured seen = capture.finish();
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.stderr_text, "to-stderr\n");
    // Stdin is /dev/null, so a child that reads input sees its end at once.
    EXPECT_EQ(read_file(log), "/dev/null\n");
    // Standard output is dropped and standard error goes only into stderr_text, so both host
    // streams stay empty.
    EXPECT_EQ(seen.out, "");
    EXPECT_EQ(seen.err, "");
}

TEST_F(RunnerTest, InheritedModeSharesTheStreamsAfterPendingOutput) {
    write_script(bin / "probe", "echo child-out\necho child-err >&2\n");
    OutputCapture capture;
    out("pending, ");  // no line end yet: must still come before the child's line
    RunOutcome outcome = run_inherited("probe", {});
    Captured seen = capture.finish();
    EXPECT_TRUE(outcome.success);
    // The pending text is flushed before the child starts, so it comes before the child's line in
    // the shared stream.
    EXPECT_EQ(seen.out, "pending, child-out\n");
    EXPECT_EQ(seen.err, "child-err\n");
    EXPECT_EQ(outcome.stderr_text, "");
}

TEST_F(RunnerTest, MissingProgramReportsTheSystemText) {
    RunOutcome outcome = run_captured("no-such-program-here", {});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.start_error, "No such file or directory");
    EXPECT_FALSE(run_inherited("no-such-program-here", {}).started);
}

TEST_F(RunnerTest, SignalCountsAsFailure) {
    // The shell kills itself with signal 9, so it ends by signal rather than by exit. This must
    // still count as failure, with the stderr line as the reason.
    write_script(bin / "git", "echo dying >&2\nkill -9 $$\n");
    OutputCapture capture;
    Result<void> result = run_git({"status"});
    bool inherited_success = run_inherited("git", {}).success;
    EXPECT_EQ(capture.finish().out, "Running: git status\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "git status failed: dying");
    EXPECT_FALSE(inherited_success);
}

// A child that fills one pipe before writing to the other stalls any reader
// that waits on the wrong pipe; the order is tried both ways.
TEST_F(RunnerTest, LargeOutputOnBothStreamsDoesNotStall) {
    // 10 MiB on each stream is far more than a pipe buffer holds, so reading one pipe to its end
    // before the other would block.
    const std::string ten_mib = "10485760";
    const std::string to_stdout = "head -c " + ten_mib + " /dev/zero\n";
    // tr turns the zero bytes into 'e', so stderr_text can be compared whole with 10485760 'e'
    // characters; standard output is discarded.
    const std::string to_stderr = "head -c " + ten_mib + " /dev/zero | tr '\\000' e >&2\n";
    for (const std::string& body : {to_stdout + to_stderr, to_stderr + to_stdout}) {
        write_script(bin / "probe", body + "exit 1\n");
        RunOutcome outcome = run_captured("probe", {});
        EXPECT_TRUE(outcome.started);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.stderr_text, std::string(10485760, 'e'));
    }
}

TEST_F(RunnerTest, GitErrorTexts) {
    struct Case {
        const char* name;
        std::string script;
        std::string error;
    };
    // The error keeps the text after "git commit failed: ", trimmed of surrounding whitespace
    // including a Unicode space at each end. An invalid byte becomes the UTF-8 replacement
    // character, and the text is empty when git printed nothing.
    const Case cases[] = {
        {"trimmed", "printf '\\n  fatal: boom \\n\\n' >&2\nexit 128\n",
         "git commit failed: fatal: boom"},
        {"unicode_space_trimmed", "printf '\\342\\200\\203boom\\343\\200\\200\\n' >&2\nexit 1\n",
         "git commit failed: boom"},
        {"invalid_utf8", "printf 'bad \\377 byte\\n' >&2\nexit 1\n",
         "git commit failed: bad \xEF\xBF\xBD byte"},
        {"silent", "exit 1\n", "git commit failed: "},
    };
    for (const Case& c : cases) {
        write_script(bin / "git", c.script);
        OutputCapture capture;
        Result<void> result = run_git({"commit", "-m", "two words"});
        // The echo joins the arguments with spaces and no quoting, so "two words" looks like two
        // arguments there.
        EXPECT_EQ(capture.finish().out, "Running: git commit -m two words\n") << c.name;
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST_F(RunnerTest, GitMissingFromPathEchoesFirst) {
    EnvGuard empty_path("PATH", bin.string());
    OutputCapture capture;
    Result<void> result = run_git({"add", "--all"});
    EXPECT_EQ(capture.finish().out, "Running: git add --all\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to run git: No such file or directory");
}

TEST_F(RunnerTest, ToolAvailableProbesWithVersion) {
    write_recorder(bin / "good", log, 0);
    write_recorder(bin / "bad", log, 1);
    OutputCapture capture;
    // Exit 0 counts as available; a non-zero exit and a program that cannot start both count as
    // missing.
    EXPECT_EQ(probe_tool("good"), ToolState::available);
    EXPECT_EQ(probe_tool("bad"), ToolState::missing);
    EXPECT_EQ(probe_tool("no-such-program-here"), ToolState::missing);
    Captured seen = capture.finish();
    // The log holds only two lines, because the program that cannot start leaves no trace, and
    // probing prints nothing of its own.
    EXPECT_EQ(read_file(log), "[--version]\n[--version]\n");
    EXPECT_EQ(seen.out, "");
    EXPECT_EQ(seen.err, "");
}

// Descriptors the host process left open without close-on-exec stay behind.
TEST_F(RunnerTest, ChildSeesOnlyTheStandardDescriptors) {
    // Descriptor 50 is made with dup2, which leaves close-on-exec clear on the new descriptor, so
    // it would pass to a child unless the runner closes it.
    constexpr int leaked = 50;
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, leaked), leaked);
    ::close(fd);
    write_script(bin / "probe",
                 "if [ -e /proc/$$/fd/50 ]; then echo open; else echo closed; fi >> " +
                     quoted(log.string()) + "\n");
    run_captured("probe", {});
    run_inherited("probe", {});
    ::close(leaked);
    // Both run modes are checked, one line each.
    EXPECT_EQ(read_file(log), "closed\nclosed\n");
}

// Python ignores SIGPIPE; the child must get the default disposition back.
TEST_F(RunnerTest, ChildGetsDefaultSigpipe) {
    // The host ignores both signals; the child's SigIgn mask, read from /proc, must have neither
    // bit set.
    auto* previous_pipe = std::signal(SIGPIPE, SIG_IGN);
    auto* previous_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    write_script(bin / "probe", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > " +
                                    quoted(log.string()) + "\n");
    RunOutcome outcome = run_captured("probe", {});
    std::signal(SIGPIPE, previous_pipe);
    std::signal(SIGXFSZ, previous_xfsz);
    ASSERT_TRUE(outcome.success);
    // SigIgn is a hexadecimal bit mask in which signal n is bit n-1.
    unsigned long long ignored = std::stoull(read_file(log), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u);
}

// A host that ignores SIGCHLD has its children reaped by the system: the
// status must still be collected, the child must get the default back (git
// waits for its own hooks), and the host's disposition must stay.
TEST_F(RunnerTest, ExitStatusKeptWhenTheHostIgnoresSigchld) {
    write_script(bin / "fails", "exit 3\n");
    write_script(bin / "probe", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > " +
                                    quoted(log.string()) + "\nsh -c 'exit 0'\n");
    // There are two host setups: SIGCHLD ignored, and default handling with SA_NOCLDWAIT. Either
    // one lets the system reap children without leaving a zombie.
    for (auto ignore : {SIG_IGN, SIG_DFL}) {
        struct sigaction host {};
        host.sa_handler = ignore;
        host.sa_flags = ignore == SIG_DFL ? SA_NOCLDWAIT : 0;
        struct sigaction previous {};
        ::sigaction(SIGCHLD, &host, &previous);
        RunOutcome failed = run_captured("fails", {});
        RunOutcome passed = run_inherited("probe", {});
        struct sigaction after {};
        ::sigaction(SIGCHLD, &previous, &after);
        EXPECT_TRUE(failed.started);
        EXPECT_FALSE(failed.success);
        EXPECT_TRUE(passed.success);
        // After both runs, the host's handler and its SA_NOCLDWAIT flag must be as the test set
        // them.
        EXPECT_EQ(after.sa_handler, ignore);
        EXPECT_EQ(after.sa_flags & SA_NOCLDWAIT, host.sa_flags & SA_NOCLDWAIT);
        unsigned long long ignored = std::stoull(read_file(log), nullptr, 16);
        EXPECT_EQ(ignored & (1ull << (SIGCHLD - 1)), 0u);
    }
}

// After Ctrl+C nothing more is started, and no echo claims otherwise.
TEST_F(RunnerTest, NothingStartsAfterAnInterrupt) {
    write_recorder(bin / "git", log);
    InterruptHandler handler;
    // The handler records the SIGINT raised here, and every later start is refused.
    ASSERT_EQ(::raise(SIGINT), 0);
    OutputCapture capture;
    Result<void> result = run_git({"commit", "-m", "m"});
    RunOutcome probe = run_inherited("git", {"status"});
    EXPECT_EQ(capture.finish().out, "");
    ASSERT_FALSE(result);
    // The error gives the system text for an interrupted call, and no "Running:" echo is printed
    // because nothing started.
    EXPECT_EQ(result.error(), "Failed to run git: Interrupted system call");
    EXPECT_FALSE(probe.started);
    EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
}  // namespace qelm
