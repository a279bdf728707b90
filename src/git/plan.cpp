#include "git/plan.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "common/quote.hpp"

namespace qelm {
namespace {

GitStep git_step(std::vector<std::string> args, bool force = false, const char* flag = "") {
    if (force) args.emplace_back(flag);
    return {StepKind::git, std::move(args)};
}

void add_pushes(const GitConfig& git, const GitTexts& texts, bool force,
                std::vector<GitStep>& steps) {
    std::vector<std::string> args = {"push"};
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
    return replace_all(replace_all(tmpl, "{current-version}", current_version), "{new-version}",
                       new_version);
}

GitTexts git_texts(const GitConfig& git, std::string_view current_version,
                   std::string_view new_version) {
    return {expand_template(git.tag_template, current_version, new_version),
            expand_template(git.commit_template, current_version, new_version),
            expand_template(git.branch_template, current_version, new_version),
            "Release " + std::string(new_version)};
}

std::vector<GitStep> plan_git_steps(const GitConfig& git, const GitTexts& texts, bool force,
                                    const std::vector<std::filesystem::path>& changed_files) {
    using enum ActionConfig;
    std::vector<GitStep> steps;
    if (has(git, branch)) steps.push_back(git_step({"checkout", "-b", texts.branch_name}));
    if (has(git, add_all)) {
        steps.push_back(git_step({"add", "--all"}));
    } else if (has(git, commit)) {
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
    return steps;
}

std::vector<GitStep> steps_for_files(const std::vector<GitStep>& steps,
                                     const std::vector<std::filesystem::path>& files) {
    auto selected = [&files](const std::string& file) {
        return std::ranges::find(files, file, &std::filesystem::path::native) != files.end();
    };
    std::vector<GitStep> kept;
    for (const GitStep& step : steps)
        if (step.kind != StepKind::git_add_file || selected(step.args[1])) kept.push_back(step);
    return kept;
}

std::string step_line(const GitStep& step) {
    if (step.kind == StepKind::pull_request)
        return "gh pr create --title " + debug_quote(step.args[3]) + " --body \"\"";
    return "git " + join_args(step.args);
}

}  // namespace qelm
