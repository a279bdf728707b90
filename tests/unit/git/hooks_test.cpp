#include "git/hooks.hpp"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "config/discovery.hpp"
#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;

const std::string not_installed = "pre-commit/prek is not installed but run-pre-commit is enabled";

struct HookRun {
    Result<void> result;
    std::string out;
};

// The hooks of the repository the working directory is in, run as a bump
// runs them when nothing chose the runner before.
HookRun run_hooks(RunPreCommit policy) {
    Hooks hooks = find_hooks(policy, find_git_root());
    OutputCapture capture;
    Result<void> result = run_pre_commit_hooks(hooks);
    return {result, capture.finish().out};
}

// The tool's own lines among the hook runner's output.
std::vector<std::string> own_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        for (const char* start :
             {"Running pre-commit hooks", "Running prek hooks", "pre-commit hooks ", "prek hooks "})
            if (line.starts_with(start)) lines.push_back(line);
    }
    return lines;
}

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// With the real pre-commit, from QELM_TEST_PRE_COMMIT_DIR or the project's .venv.

fs::path pre_commit_dir() {
    if (const char* dir = std::getenv("QELM_TEST_PRE_COMMIT_DIR")) return dir;
    return fs::path(QELM_SOURCE_DIR) / ".venv" / "bin";
}

class RealPreCommitTest : public ::testing::Test {
protected:
    GitSandbox box;
    fs::path runs = box.tmp.path() / "runs";
    std::optional<EnvGuard> path_env;

    void SetUp() override {
        fs::path dir = pre_commit_dir();
        ASSERT_TRUE(fs::exists(dir / "pre-commit"))
            << "pre-commit not found in " << dir
            << ": install it into the project's .venv (pip install pre-commit) or point "
               "QELM_TEST_PRE_COMMIT_DIR at the directory holding it";
        path_env.emplace("PATH", dir.string() + ":/usr/bin:/bin");
    }

    // A local hook running `body` from the repository root; each run is
    // counted in `runs`.
    void configure_hook(const std::string& body) {
        fs::path script = box.tmp.path() / "hook.sh";
        write_script(script, "echo run >> " + quoted(runs.string()) + "\n" + body);
        write_file(box.work / ".pre-commit-config.yaml",
                   "repos:\n"
                   "  - repo: local\n"
                   "    hooks:\n"
                   "      - id: qelm-test-hook\n"
                   "        name: qelm-test-hook\n"
                   "        entry: " +
                       script.string() +
                       "\n"
                       "        language: system\n"
                       "        pass_filenames: false\n"
                       "        always_run: true\n");
        box.git("add .pre-commit-config.yaml && git commit -q -m hooks");
    }

    void install() { sh("pre-commit install > /dev/null"); }
};

TEST_F(RealPreCommitTest, PassingHooks) {
    configure_hook("echo HOOK-OUTPUT\nexit 0\n");
    install();
    for (RunPreCommit policy : {RunPreCommit::enabled, RunPreCommit::when_present}) {
        SCOPED_TRACE(std::string(spelling(policy)));
        HookRun run = run_hooks(policy);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(own_lines(run.out), (std::vector<std::string>{"Running pre-commit hooks...",
                                                                "pre-commit hooks passed."}));
        EXPECT_TRUE(run.out.starts_with("Running pre-commit hooks...\n")) << run.out;
        EXPECT_TRUE(run.out.ends_with("pre-commit hooks passed.\n")) << run.out;
        EXPECT_EQ(count(run.out, "qelm-test-hook"), 1u) << run.out;  // the runner's own output
    }
    EXPECT_EQ(read_file(runs), "run\nrun\n");
}

TEST_F(RealPreCommitTest, FailingTwiceAbortsWithoutAThirdRun) {
    configure_hook("echo HOOK-FAILED\nexit 1\n");
    install();
    HookRun run = run_hooks(RunPreCommit::when_present);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(), "pre-commit hooks failed twice, aborting bump");
    EXPECT_EQ(own_lines(run.out),
              (std::vector<std::string>{"Running pre-commit hooks...",
                                        "pre-commit hooks failed, running again..."}));
    EXPECT_EQ(count(run.out, "HOOK-FAILED"), 2u) << run.out;
    EXPECT_EQ(read_file(runs), "run\nrun\n");
}

// A hook that fixes a file fails the first time (the file changed) and passes
// the second; the fix stays.
TEST_F(RealPreCommitTest, FixedOnFirstRunPassesOnSecond) {
    write_file(box.work / "data.txt", "bad\n");
    box.git("add data.txt && git commit -q -m data");
    configure_hook("if grep -q bad data.txt; then echo good > data.txt; fi\n");
    install();
    HookRun run = run_hooks(RunPreCommit::enabled);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(own_lines(run.out),
              (std::vector<std::string>{"Running pre-commit hooks...",
                                        "pre-commit hooks failed, running again...",
                                        "pre-commit hooks passed on second run."}));
    EXPECT_TRUE(run.out.ends_with("pre-commit hooks passed on second run.\n")) << run.out;
    EXPECT_EQ(read_file(box.work / "data.txt"), "good\n");
}

TEST_F(RealPreCommitTest, ConfiguredButNotInstalled) {
    configure_hook("exit 0\n");
    HookRun enabled = run_hooks(RunPreCommit::enabled);
    ASSERT_FALSE(enabled.result);
    EXPECT_EQ(enabled.result.error(), not_installed);
    EXPECT_EQ(enabled.out, "");

    HookRun when_present = run_hooks(RunPreCommit::when_present);
    EXPECT_TRUE(when_present.result);
    EXPECT_EQ(when_present.out, "");
    EXPECT_FALSE(fs::exists(runs));
}

TEST_F(RealPreCommitTest, PrekMarkerWithOnlyPreCommitRunsPreCommit) {
    configure_hook("exit 0\n");
    install();
    write_script(box.work / ".git" / "hooks" / "pre-commit", "# File generated by prek\nexit 0\n");
    HookRun run = run_hooks(RunPreCommit::enabled);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(own_lines(run.out), (std::vector<std::string>{"Running pre-commit hooks...",
                                                            "pre-commit hooks passed."}));
    EXPECT_EQ(read_file(runs), "run\n");
}

// ---------------------------------------------------------------------------
// With recording stand-ins for prek and pre-commit, alone on PATH.

class RunnerChoiceTest : public ::testing::Test {
protected:
    GitSandbox box;
    fs::path hook = box.work / ".git" / "hooks" / "pre-commit";
    fs::path prek_log = box.tmp.path() / "prek.log";
    fs::path pre_commit_log = box.tmp.path() / "pre-commit.log";
    std::optional<EnvGuard> path_env;

    void SetUp() override { path_env.emplace("PATH", box.bin.string()); }
};

// Which runner is probed and run, for each hook file and set of runners; an
// absent status means that runner is not on PATH.
TEST_F(RunnerChoiceTest, ChoiceTable) {
    struct Case {
        const char* name;
        std::string hook;
        std::optional<int> prek;
        std::optional<int> pre_commit;
        RunPreCommit policy;
        std::string out;
        std::string error;
        std::string prek_calls;
        std::string pre_commit_calls;
    };
    const std::string marker = "#!/bin/sh\n# File generated by prek\n";
    const std::string no_marker = "#!/bin/sh\n# File generated by pre-commit\n";
    const std::string probe = "[--version]\n";
    const std::string probe_and_run = "[--version]\n[run][--all-files]\n";
    const std::string pre_commit_passed = "Running pre-commit hooks...\npre-commit hooks passed.\n";
    const Case cases[] = {
        {"marker_and_prek", marker, 0, 0, RunPreCommit::enabled,
         "Running prek hooks...\nprek hooks passed.\n", "", probe_and_run, ""},
        {"marker_inside_a_line", "x = 'File generated by prek, do not edit'", 0, 0,
         RunPreCommit::when_present, "Running prek hooks...\nprek hooks passed.\n", "",
         probe_and_run, ""},
        {"marker_in_other_case", "# file generated by PREK\n", 0, 0, RunPreCommit::enabled,
         pre_commit_passed, "", "", probe_and_run},
        {"marker_but_prek_fails_its_probe", marker, 1, 0, RunPreCommit::enabled, pre_commit_passed,
         "", probe, probe_and_run},
        {"marker_in_a_file_not_utf8", marker + "\xFF\n", 0, 0, RunPreCommit::enabled,
         pre_commit_passed, "", "", probe_and_run},
        {"no_marker_only_prek", no_marker, 0, std::nullopt, RunPreCommit::enabled, "",
         not_installed, "", ""},
        {"no_marker_only_prek_when_present", no_marker, 0, std::nullopt, RunPreCommit::when_present,
         "", "", "", ""},
        {"no_runner_works", marker, 1, 1, RunPreCommit::enabled, "", not_installed, probe, probe},
        {"no_runner_works_when_present", marker, 1, 1, RunPreCommit::when_present, "", "", probe,
         probe},
        {"disabled_with_broken_installation", "\xFF broken", 1, 1, RunPreCommit::disabled, "", "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(hook, c.hook);
        for (const fs::path& stale :
             {box.bin / "prek", box.bin / "pre-commit", prek_log, pre_commit_log})
            fs::remove(stale);
        if (c.prek) write_recorder(box.bin / "prek", prek_log, *c.prek);
        if (c.pre_commit) write_recorder(box.bin / "pre-commit", pre_commit_log, *c.pre_commit);

        HookRun run = run_hooks(c.policy);
        if (c.error.empty()) {
            EXPECT_TRUE(run.result) << run.result.error();
        } else {
            ASSERT_FALSE(run.result);
            EXPECT_EQ(run.result.error(), c.error);
        }
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(fs::exists(prek_log) ? read_file(prek_log) : "", c.prek_calls);
        EXPECT_EQ(fs::exists(pre_commit_log) ? read_file(pre_commit_log) : "", c.pre_commit_calls);
    }
}

TEST_F(RunnerChoiceTest, PrekFailingTwice) {
    write_script(hook, "# File generated by prek\n");
    write_script(box.bin / "prek", "[ \"$1\" = --version ] && exit 0\necho prek-run\nexit 1\n");
    HookRun run = run_hooks(RunPreCommit::when_present);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(), "prek hooks failed twice, aborting bump");
    EXPECT_EQ(run.out,
              "Running prek hooks...\nprek-run\nprek hooks failed, running again...\nprek-run\n");
}

// A hook file that is a symbolic link to nothing is still there: the hooks
// count as installed, no marker can be read, so pre-commit runs them and its
// failure is reported under either policy, never skipped.
TEST_F(RunnerChoiceTest, DanglingHookLinkCountsAsInstalled) {
    fs::create_symlink(box.tmp.path() / "missing-hook", hook);
    write_recorder(box.bin / "prek", prek_log, 0);
    write_script(box.bin / "pre-commit", "echo \"[$*]\" >> " + quoted(pre_commit_log.string()) +
                                             "\n[ \"$1\" = --version ]\n");
    for (RunPreCommit policy : {RunPreCommit::enabled, RunPreCommit::when_present}) {
        SCOPED_TRACE(std::string(spelling(policy)));
        fs::remove(pre_commit_log);
        HookRun run = run_hooks(policy);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error(), "pre-commit hooks failed twice, aborting bump");
        EXPECT_EQ(run.out, "Running pre-commit hooks...\npre-commit hooks failed, running again...\n");
        EXPECT_EQ(read_file(pre_commit_log), "[--version]\n[run --all-files]\n[run --all-files]\n");
    }
    EXPECT_FALSE(fs::exists(prek_log));
}

// The runner answers --version and then disappears before (or while) the
// hooks run: the start failure is reported with the system's text.
TEST_F(RunnerChoiceTest, RunnerThatCannotStart) {
    struct Case {
        const char* name;
        std::string script;
        std::string out;
    };
    const Case cases[] = {
        {"first_run", "[ \"$1\" = --version ] && /bin/rm -f \"$0\"\nexit 0\n",
         "Running pre-commit hooks...\n"},
        {"second_run", "[ \"$1\" = run ] && /bin/rm -f \"$0\" && exit 1\nexit 0\n",
         "Running pre-commit hooks...\npre-commit hooks failed, running again...\n"},
    };
    write_script(hook, "# File generated by pre-commit\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_script(box.bin / "pre-commit", c.script);
        HookRun run = run_hooks(RunPreCommit::when_present);
        ASSERT_FALSE(run.result);
        EXPECT_EQ(run.result.error(), "Failed to run pre-commit: No such file or directory");
        EXPECT_EQ(run.out, c.out);
    }
}

// The runner is chosen once: whoever asks first probes, and later askers,
// the run of the hooks among them, take that answer without probing again.
TEST_F(RunnerChoiceTest, EachRunnerProbedOnceWhateverAsks) {
    write_file(hook, "#!/bin/sh\n# File generated by prek\n");
    write_recorder(box.bin / "prek", prek_log, 1);
    write_recorder(box.bin / "pre-commit", pre_commit_log, 0);
    Hooks hooks = find_hooks(RunPreCommit::enabled, box.work);
    ASSERT_TRUE(choose_hook_runner(hooks));
    ASSERT_TRUE(choose_hook_runner(hooks));
    EXPECT_EQ(hooks.runner, "pre-commit");
    OutputCapture capture;
    ASSERT_TRUE(run_pre_commit_hooks(hooks));
    EXPECT_EQ(capture.finish().out, "Running pre-commit hooks...\npre-commit hooks passed.\n");
    EXPECT_EQ(read_file(prek_log), "[--version]\n");
    EXPECT_EQ(read_file(pre_commit_log), "[--version]\n[run][--all-files]\n");
}

// A required runner that is missing stays an error for every asker, though
// nothing is probed again.
TEST_F(RunnerChoiceTest, MissingRequiredRunnerFailsEveryAsker) {
    write_file(hook, "#!/bin/sh\n");
    write_recorder(box.bin / "pre-commit", pre_commit_log, 1);
    Hooks hooks = find_hooks(RunPreCommit::enabled, box.work);
    for (int ask = 0; ask < 2; ++ask) {
        auto chosen = choose_hook_runner(hooks);
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error(), not_installed);
    }
    OutputCapture capture;
    auto ran = run_pre_commit_hooks(hooks);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), not_installed);
    EXPECT_EQ(capture.finish().out, "");
    EXPECT_EQ(read_file(pre_commit_log), "[--version]\n");
}

// Without a hook file under the nearest directory holding .git, whether that
// is missing or .git is a file (a linked worktree), nothing is probed.
TEST(HooksNotInstalled, NoRepositoryOrGitFile) {
    for (bool git_file : {false, true}) {
        SCOPED_TRACE(git_file ? "git_file" : "no_repository");
        TempDir tmp;
        fs::path log = tmp.path() / "log";
        write_recorder(tmp.path() / "pre-commit", log);
        if (git_file) write_file(tmp.path() / ".git", "gitdir: /nowhere\n");
        fs::create_directories(tmp.path() / "sub");
        EnvGuard path("PATH", tmp.path().string());
        CwdGuard cwd(tmp.path() / "sub");

        HookRun enabled = run_hooks(RunPreCommit::enabled);
        ASSERT_FALSE(enabled.result);
        EXPECT_EQ(enabled.result.error(), not_installed);
        HookRun when_present = run_hooks(RunPreCommit::when_present);
        EXPECT_TRUE(when_present.result);
        EXPECT_EQ(enabled.out + when_present.out, "");
        EXPECT_FALSE(fs::exists(log));
    }
}

}  // namespace
}  // namespace qelm
