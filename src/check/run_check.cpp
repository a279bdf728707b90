#include "check/run_check.hpp"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "bump/collect.hpp"
#include "bump/increment.hpp"
#include "bump/ordering.hpp"
#include "bump/template_versions.hpp"
#include "common/path_order.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "config/dotted_key.hpp"
#include "config/load.hpp"
#include "git/actions.hpp"
#include "git/preflight.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

// A found source's path as shown: relative to the working directory.
void shown_relative(std::vector<SourceReport>& sources) {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (error) return;
    for (SourceReport& source : sources)
        if (source.path) source.path = source.path->lexically_relative(cwd);
}

// One entry collected on its own: the lines holding its form of the current
// version, or the error a bump would stop with there.
FileCheck check_file(const Config& config, const FileConfig& entry, const fs::path& root,
                     const std::string& current, const std::string& next,
                     std::set<fs::path, PathLess>& changed) {
    FileKind kind = entry.kind.value_or(config.default_kind);
    FileCheck file{entry.src.string(), std::string(spelling(kind)), {}, entry.search, {}, {}};
    if (entry.key) file.key = dotted_key(*entry.key);
    Config one = config;
    one.file = {entry};
    one.context_lines = 0;
    auto changes = collect_changes(one, root, current, next);
    if (!changes) {
        file.error = without_colours(changes.error());
        return file;
    }
    for (const Change& change : *changes) {
        file.lines.push_back({change.line_index + 1, std::string(change.old_line())});
        changed.insert(change.file());
    }
    return file;
}

// Each listed file, with the lines a bump would change there; the files it
// would change go to `changed`. The patch version, when there is one.
std::optional<std::string> check_files(const Config& config,
                                       const std::optional<RootLocation>& root,
                                       CheckReport& report, std::set<fs::path, PathLess>& changed) {
    if (!config.current_version) {
        report.problems.push_back("No current_version found in config");
        return std::nullopt;
    }
    const std::string& current = *config.current_version;
    // The lines are the same whatever the target; a patch bump stands for any.
    auto next = bump_version(current, "patch");
    if (!next) report.problems.push_back(next.error());
    if (!root) {
        report.problems.push_back("Could not find project root");
        return std::nullopt;
    }
    for (const FileConfig& entry : config.file) {
        report.files.push_back(
            check_file(config, entry, root->dir, current, next.value_or(current), changed));
        if (report.files.back().error) report.problems.push_back(*report.files.back().error);
    }
    if (!next) return std::nullopt;
    report.warnings = ordering_warnings(config, current, *next);
    return *next;
}

// The hooks and git steps a bump would run, checked as a bump checks them
// before writing: with the files it would change, and the tag and branch of
// the patch version. Without them (nothing to change, no new version) only
// the action set is checked.
void check_git(const Config& config, const std::optional<RootLocation>& root,
               const std::optional<std::string>& next,
               const std::set<fs::path, PathLess>& changed, CheckReport& report) {
    if (!root || !next || changed.empty()) {
        if (auto valid = validate_git_actions(config.git); !valid)
            report.problems.push_back(valid.error());
        return;
    }
    auto shown = template_versions(config.git, *config.current_version, *next);
    if (!shown) {
        report.problems.push_back(shown.error());
        return;
    }
    auto workflow = prepare_git_workflow(config.git, root->git_root(), shown->current,
                                         shown->next, false, {changed.begin(), changed.end()});
    if (!workflow) {
        report.problems.push_back(without_colours(workflow.error()));
        return;
    }
    report.also_committed = std::move(workflow->also_committed);
    for (const GitStep& step : workflow->steps)
        if (step.kind == StepKind::command) report.commands.push_back(step_line(step));
}

// A misspelt key of the source in use, and a configuration that lists no
// file: a bump runs, and changes nothing the user meant it to.
void find_mistakes(const std::vector<SourceReport>& sources, const Config& config,
                   CheckReport& report) {
    for (const SourceReport& source : sources) {
        if (source.reading.state != SourceState::used) continue;
        for (const UnknownKey& key : source.reading.unknown)
            if (!key.nearest.empty())
                report.mistakes.push_back(source.name + ": `" + key.path +
                                          "` is no key qelm reads: did you mean `" +
                                          key.nearest + "`?");
    }
    if (config.file.empty())
        report.mistakes.push_back("No file is listed, so a bump changes nothing");
}

}  // namespace

CheckReport gather_check() {
    CheckReport report;
    report.sources = explain_sources();
    shown_relative(report.sources);
    auto config = load_configuration();
    if (!config) {
        report.problems.push_back("No config found");
        return report;
    }
    report.found = true;
    report.current_version = config->current_version;
    find_mistakes(report.sources, *config, report);
    const std::optional<RootLocation> root = locate_project_root();
    std::set<fs::path, PathLess> changed;
    auto next = check_files(*config, root, report, changed);
    check_git(*config, root, next, changed, report);
    return report;
}

}  // namespace qelm
