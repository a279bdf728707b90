/*
 * Tests the two renderings of a dry run. dry_run_text prints the new version, then a unified diff
 * for each changed file, then a "Would run" line for the hook runner and for each step.
 * dry_run_json puts the same facts into one single-line JSON document: versions, per-file changes
 * and diffs, hooks, and git steps. Paths under the run's root are shown relative to it. The text
 * form replaces escape and bell bytes with U+FFFD, and the JSON form replaces invalid bytes the
 * same way.
 */
#include "bump_command/dry_run.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qelm {
namespace {

// Two files below the root and one outside it; VERSION has two changes.
std::vector<Change> sample_changes() {
    return {
        ChangeContent{"/p/VERSION", "1.0.0", "1.0.1", {}, {"x"}, 0, true},
        ChangeContent{"/p/src/a.py", "v = '1.0.0'", "v = '1.0.1'", {"#"}, {}, 1, true},
        ChangeContent{"/p/VERSION", "z 1.0.0", "z 1.0.1", {"x"}, {}, 2, true},
        ChangeContent{"/elsewhere/b.txt", "1.0.0", "1.0.1", {}, {}, 0, true},
    };
}

DryRun sample_run(const std::vector<Change>& changes) {
    // "/p" is the root that makes VERSION and src/a.py relative. The hook runner "pre-commit" is
    // shown as "pre-commit run --all-files", and the pull-request step runs as gh.
    return {"1.0.0",
            "1.0.1",
            "/p",
            &changes,
            "pre-commit",
            {{StepKind::git, {"add", "--all"}},
             {StepKind::git, {"commit", "-m", "Bump 1.0.0"}},
             {StepKind::pull_request, {"pr", "create", "--title", "Bump \"1\"", "--body", ""}}}};
}

TEST(DryRunText, VersionDiffsPerFileThenWhatWouldRun) {
    std::vector<Change> changes = sample_changes();
    // VERSION's two changes fall into one hunk of three lines. The file outside the root keeps its
    // absolute path and gets no a/ or b/ prefix. The gh title, which holds quotes, and the empty
    // body are quoted, while the commit message is shown bare.
    EXPECT_EQ(dry_run_text(sample_run(changes)),
              "New version: 1.0.1 (from 1.0.0)\n"
              "--- a/VERSION\n+++ b/VERSION\n"
              "@@ -1,3 +1,3 @@\n-1.0.0\n+1.0.1\n x\n-z 1.0.0\n+z 1.0.1\n"
              "--- a/src/a.py\n+++ b/src/a.py\n"
              "@@ -1,2 +1,2 @@\n #\n-v = '1.0.0'\n+v = '1.0.1'\n"
              "--- /elsewhere/b.txt\n+++ /elsewhere/b.txt\n"
              "@@ -1 +1 @@\n-1.0.0\n+1.0.1\n"
              "Would run: pre-commit run --all-files\n"
              "Would run: git add --all\n"
              "Would run: git commit -m Bump 1.0.0\n"
              "Would run: gh pr create --title \"Bump \\\"1\\\"\" --body \"\"\n");
}

TEST(DryRunText, NoChangesAndNothingThatSteersTheTerminal) {
    std::vector<Change> none;
    DryRun run = sample_run(none);
    // With no changes, the hook runner and steps are not listed at all.
    EXPECT_EQ(dry_run_text(run), "New version: 1.0.1 (from 1.0.0)\nNo changes to apply.\n");

    std::vector<Change> changes = {
        ChangeContent{"/p/f\x1b[2J", "1.0.0 \x1b]0;t\x07", "1.0.1 \x1b]0;t\x07", {}, {}, 0, true}};
    run = sample_run(changes);
    // Dropping the hook runner leaves the commit step as the only command line.
    run.hook_runner.reset();
    run.steps = {{StepKind::git, {"commit", "-m", "a\x1b[31m"}}};
    // Each escape and bell byte becomes this replacement character, and the rest of the sequence
    // stays as plain text.
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    EXPECT_EQ(dry_run_text(run), "New version: 1.0.1 (from 1.0.0)\n--- a/f" + r + "[2J\n+++ b/f" +
                                     r + "[2J\n@@ -1 +1 @@\n-1.0.0 " + r + "]0;t" + r +
                                     "\n+1.0.1 " + r + "]0;t" + r +
                                     "\nWould run: git commit -m a" + r + "[31m\n");
}

TEST(DryRunJson, OneDocumentWithEverything) {
    std::vector<Change> changes = sample_changes();
    std::string text = dry_run_json(sample_run(changes));
    ASSERT_TRUE(text.ends_with("}\n"));
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
    nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["current_version"], "1.0.0");
    EXPECT_EQ(doc["new_version"], "1.0.1");
    // Three files because VERSION's two changes are grouped under one entry; its line numbers are
    // one-based.
    ASSERT_EQ(doc["files"].size(), 3u);
    EXPECT_EQ(doc["files"][0]["path"], "VERSION");
    EXPECT_EQ(doc["files"][0]["changes"],
              nlohmann::json::parse(R"([{"line":1,"old":"1.0.0","new":"1.0.1"},
                                        {"line":3,"old":"z 1.0.0","new":"z 1.0.1"}])"));
    EXPECT_EQ(doc["files"][0]["diff"],
              "--- a/VERSION\n+++ b/VERSION\n@@ -1,3 +1,3 @@\n-1.0.0\n+1.0.1\n x\n-z 1.0.0\n"
              "+z 1.0.1\n");
    EXPECT_EQ(doc["files"][1]["path"], "src/a.py");
    EXPECT_EQ(doc["files"][2]["path"], "/elsewhere/b.txt");
    // The hook runner is listed on its own, while the gh pull-request step goes into "git" with
    // the git steps.
    EXPECT_EQ(doc["hooks"], nlohmann::json::parse(
                                R"([{"program":"pre-commit","args":["run","--all-files"]}])"));
    EXPECT_EQ(doc["git"], nlohmann::json::parse(R"([
        {"program":"git","args":["add","--all"]},
        {"program":"git","args":["commit","-m","Bump 1.0.0"]},
        {"program":"gh","args":["pr","create","--title","Bump \"1\"","--body",""]}])"));
}

TEST(DryRunJson, NoChangesRunNothingAndBadBytesAreReplaced) {
    std::vector<Change> none;
    // As in the text form, no changes means empty hook and git lists, even though the run still
    // holds a hook runner and steps.
    nlohmann::json doc = nlohmann::json::parse(dry_run_json(sample_run(none)));
    EXPECT_EQ(doc["files"], nlohmann::json::array());
    EXPECT_EQ(doc["hooks"], nlohmann::json::array());
    EXPECT_EQ(doc["git"], nlohmann::json::array());

    std::vector<Change> changes = {
        ChangeContent{"/p/f", "1.0.0 \xff", "1.0.1 \xff", {}, {}, 0, true}};
    doc = nlohmann::json::parse(dry_run_json(sample_run(changes)));
    // The invalid 0xff byte comes out as U+FFFD, so the document still parses.
    EXPECT_EQ(doc["files"][0]["changes"][0]["old"], "1.0.0 \xEF\xBF\xBD");
}

}  // namespace
}  // namespace qelm
