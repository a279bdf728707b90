// The git steps of a bump spelled out before any of them runs: what the
// workflow runs, and what a dry run shows. Pure: no I/O.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace qelm {

// Whether `action` is among the configured actions; their order and repeats
// change nothing.
bool has(const GitConfig& git, ActionConfig action);

// Every "{current-version}" replaced, then every "{new-version}" in the result.
std::string expand_template(std::string_view tmpl, std::string_view current_version,
                            std::string_view new_version);

// The texts derived from the templates, all four always; the user's
// commands with the versions in their words, and the variables they get
// (QELM_CURRENT_VERSION, QELM_NEW_VERSION).
struct GitTexts {
    std::string tag_name;
    std::string message;
    std::string branch_name;
    std::string tag_message;
    std::vector<std::vector<std::string>> before_commit{};
    std::vector<std::vector<std::string>> after_push{};
    std::vector<std::string> environment{};
};

GitTexts git_texts(const GitConfig& git, std::string_view current_version,
                   std::string_view new_version);

// Which program a step starts, and whether its one argument after "add" is
// a changed file (which must be valid UTF-8 to be passed on). A command is
// the user's own (its first word the program); the adding of what the
// commands changed stands for `git add --` of the paths whose state they
// changed, known only once they have run.
enum class StepKind { git, git_add_file, pull_request, command, add_command_changes };

struct GitStep {
    StepKind kind = StepKind::git;
    std::vector<std::string> args;         // after the program name; a command: all its words
    std::vector<std::string> environment{};  // a command's added variables

    bool operator==(const GitStep&) const = default;
};

// The steps in the order they run, whatever the order of `actions`, each at
// most once. The pull request's arguments are the ones gh receives.
std::vector<GitStep> plan_git_steps(const GitConfig& git, const GitTexts& texts, bool force,
                                    const std::vector<std::filesystem::path>& changed_files);

// The planned steps for the files still selected after the review: every
// step as planned, except that a file's own "add" is kept only when the file
// is among `files`.
std::vector<GitStep> steps_for_files(const std::vector<GitStep>& steps,
                                     const std::vector<std::filesystem::path>& files);

// Arguments joined by single spaces, unquoted: an echo for people, not a
// command line to re-run.
std::string join_args(const std::vector<std::string>& args);

// "git tag -a 1.1.0 -m Release 1.1.0": arguments joined by single spaces,
// unquoted, as the workflow echoes them; the pull request as its echo shows it.
std::string step_line(const GitStep& step);

// The program a step starts and its arguments, as a report for scripts names them.
std::string step_program(const GitStep& step);
std::vector<std::string> step_arguments(const GitStep& step);

}  // namespace qelm
