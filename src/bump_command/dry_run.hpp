// What a bump would do, for `bump --dry-run`: the new version, the diff of
// every file, the hooks and git steps. Pure: the report is built as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "change/change.hpp"
#include "git/plan.hpp"

namespace qelm {

enum class ReportFormat { text, json };

struct DryRun {
    std::string current_version;
    std::string new_version;
    std::filesystem::path root;  // paths below it are shown relative to it
    const std::vector<Change>* changes = nullptr;
    std::optional<std::string> hook_runner;  // when the hooks would run
    std::vector<GitStep> steps;
    // What the commit would take besides the edits (paths from the
    // repository's top).
    std::vector<std::string> also_committed{};
};

// For people: "New version: {new} (from {current})", each file's unified
// diff, then one "Would run: ..." line per hook run and git step, and "The
// commit would also take: ..." when it would; nothing in it can steer the
// terminal. With no changes, "No changes to apply." in
// place of the diffs and steps.
std::string dry_run_text(const DryRun& run);

// For scripts: one JSON document on one line with "current_version",
// "new_version", "files" (each with "path", "diff" and "changes": "line",
// 1-based, "old", "new"), "hooks" (the runner's argument lists) and "git"
// (each step's "program" and "args"), "also_committed". Text that is not
// UTF-8 is shown with U+FFFD.
std::string dry_run_json(const DryRun& run);

}  // namespace qelm
