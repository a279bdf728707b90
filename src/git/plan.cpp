/*
 * Builds the ordered git steps of a bump and the texts they carry. Templates are expanded with the
 * current and new version. The plan then lays out branch, before-commit commands, adds, commit,
 * tag, pushes, pull request and after-push commands, according to which actions are configured.
 * steps_for_files narrows the single-file adds to chosen files, and step_line, step_program and
 * step_arguments render a step for display or running by switching on its kind.
 */
#include "git/plan.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "common/quote.hpp"

namespace qelm {
namespace {

// The flag goes last, and only when forcing.
GitStep git_step(std::vector<std::string> args, bool force = false, const char* flag = "") {
    if (force) args.emplace_back(flag);
    return {StepKind::git, std::move(args)};
}

void add_pushes(const GitConfig& git, const GitTexts& texts, bool force,
                std::vector<GitStep>& steps) {
    std::vector<std::string> args = {"push"};
    // With a branch, the first push goes to origin under the branch name and sets it as upstream
    // with -u; otherwise it is a plain `git push`.
    if (has(git, ActionConfig::branch)) args = {"push", "-u", "origin", texts.branch_name};
    steps.push_back(git_step(args, force, "--force"));
    if (has(git, ActionConfig::tag))
        steps.push_back(git_step({"push", "origin", texts.tag_name}, force, "--force"));
}

}  // namespace

bool has(const GitConfig& git, ActionConfig action) {
    return std::ranges::find(git.actions, action) != git.actions.end();
}

std::string join_args(const std::vector<std::string>& args) {
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += args[i];
    }
    return joined;
}

std::string expand_template(std::string_view tmpl, std::string_view current_version,
                            std::string_view new_version) {
    // Each placeholder is replaced wherever it occurs, so "v{new-version}" with new version 1.2.0
    // gives "v1.2.0".
    return replace_all(replace_all(tmpl, "{current-version}", current_version), "{new-version}",
                       new_version);
}

GitTexts git_texts(const GitConfig& git, std::string_view current_version,
                   std::string_view new_version) {
    // Each word of each command is expanded on its own, so the configured word boundaries stay as
    // they were written.
    auto expanded = [&](const std::vector<std::vector<std::string>>& commands) {
        std::vector<std::vector<std::string>> out;
        for (const std::vector<std::string>& words : commands) {
            out.emplace_back();
            for (const std::string& word : words)
                out.back().push_back(expand_template(word, current_version, new_version));
        }
        return out;
    };
    // The fields follow GitTexts order: tag name, commit message, branch name, tag message
    // ("Release 1.2.0" for 1.2.0), the expanded commands, and the two variables given to each user
    // command's environment.
    return {expand_template(git.tag_template, current_version, new_version),
            expand_template(git.commit_template, current_version, new_version),
            expand_template(git.branch_template, current_version, new_version),
            "Release " + std::string(new_version),
            expanded(git.before_commit),
            expanded(git.after_push),
            {"QELM_CURRENT_VERSION=" + std::string(current_version),
             "QELM_NEW_VERSION=" + std::string(new_version)}};
}

std::vector<GitStep> plan_git_steps(const GitConfig& git, const GitTexts& texts, bool force,
                                    const std::vector<std::filesystem::path>& changed_files) {
    using enum ActionConfig;
    std::vector<GitStep> steps;
    auto add_commands = [&](const std::vector<std::vector<std::string>>& commands) {
        for (const std::vector<std::string>& words : commands)
            steps.push_back({StepKind::command, words, texts.environment});
    };
    if (has(git, branch)) steps.push_back(git_step({"checkout", "-b", texts.branch_name}));
    add_commands(texts.before_commit);
    // `add --all` takes everything and leaves out the per-file adds; otherwise, and only with a
    // commit, the changed files are added by name.
    if (has(git, add_all)) {
        steps.push_back(git_step({"add", "--all"}));
    } else if (has(git, commit)) {
        // What the commands changed is told from the tree before anything is added.
        if (!texts.before_commit.empty()) steps.push_back({StepKind::add_command_changes, {}});
        for (const std::filesystem::path& file : changed_files)
            steps.push_back({StepKind::git_add_file, {"add", file.native()}});
    }
    if (has(git, commit)) steps.push_back(git_step({"commit", "-m", texts.message}));
    if (has(git, tag))
        steps.push_back(
            git_step({"tag", "-a", texts.tag_name, "-m", texts.tag_message}, force, "-f"));
    if (has(git, push)) add_pushes(git, texts, force, steps);
    if (has(git, pr))
        steps.push_back({StepKind::pull_request, {"pr", "create", "--title", texts.message,
                                                  "--body", ""}});
    add_commands(texts.after_push);
    return steps;
}

std::vector<GitStep> steps_for_files(const std::vector<GitStep>& steps,
                                     const std::vector<std::filesystem::path>& files) {
    auto selected = [&files](const std::string& file) {
        // Matches the step's path against each file's native string, so both must be spelled alike
        // to match.
        return std::ranges::find(files, file, &std::filesystem::path::native) != files.end();
    };
    std::vector<GitStep> kept;
    for (const GitStep& step : steps)
        if (step.kind != StepKind::git_add_file || selected(step.args[1])) kept.push_back(step);
    return kept;
}

std::string step_line(const GitStep& step) {
    switch (step.kind) {
        case StepKind::pull_request:
            return "gh pr create --title " + debug_quote(step.args[3]) + " --body \"\"";
        case StepKind::command: return join_args(step.args);
        case StepKind::add_command_changes: return "git add -- (what the commands changed)";
        case StepKind::git:
        case StepKind::git_add_file: break;
    }
    // Git steps store their arguments without the program, so {"commit","-m","x"} is shown as "git
    // commit -m x".
    return "git " + join_args(step.args);
}

std::string step_program(const GitStep& step) {
    switch (step.kind) {
        case StepKind::pull_request: return "gh";
        case StepKind::command: return step.args.front();
        default: return "git";
    }
}

std::vector<std::string> step_arguments(const GitStep& step) {
    switch (step.kind) {
        case StepKind::command: return {step.args.begin() + 1, step.args.end()};
        // Only the fixed prefix is given, since the paths are known only after the commands have
        // run.
        case StepKind::add_command_changes: return {"add", "--"};
        default: return step.args;
    }
}

}  // namespace qelm
