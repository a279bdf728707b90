// The configuration records, with their defaults, and the spellings of the
// enumerations as they appear in configuration sources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

enum class FileKind : std::uint8_t { any, simple, python, semver };
enum class OnInvalidVersion : std::uint8_t { error, cast };
enum class RunPreCommit : std::uint8_t { enabled, disabled, when_present };
enum class ActionConfig : std::uint8_t { add_all, branch, commit, tag, push, pr };

struct GitConfig {
    std::vector<ActionConfig> actions{ActionConfig::add_all, ActionConfig::commit,
                                      ActionConfig::tag};
    RunPreCommit run_pre_commit = RunPreCommit::when_present;
    std::string tag_template = "{new-version}";
    std::string commit_template = "Bump version from {current-version} to {new-version}";
    std::string branch_template = "release/{new-version}";
    // The flavour the versions take in the three templates; absent, they go
    // in as the configuration writes them.
    std::optional<FileKind> template_kind{};
    // Refuse a bump when the commit would take more than its own edits.
    bool require_clean = false;
    // The user's commands, each as its words: run after the files and the
    // hooks, before the commit; and after the pushes.
    std::vector<std::vector<std::string>> before_commit{};
    std::vector<std::vector<std::string>> after_push{};

    bool operator==(const GitConfig&) const = default;
};

struct FileConfig {
    std::filesystem::path src;
    std::optional<FileKind> kind;
    // Text that must match around the version; "{version}" stands for it.
    std::optional<std::string> search{};
    // The key path of the one string value to change in a TOML or JSON file.
    std::optional<std::vector<std::string>> key{};

    bool operator==(const FileConfig&) const = default;
};

struct Config {
    std::optional<std::string> current_version;
    std::optional<std::uint64_t> context_lines;
    FileKind default_kind = FileKind::any;
    OnInvalidVersion on_invalid_version = OnInvalidVersion::error;
    GitConfig git;
    std::vector<FileConfig> file;

    bool operator==(const Config&) const = default;
};

// Spellings used in configuration sources and in the `config` display:
// "any", "simple", ...; "error", "cast"; "enabled", "disabled",
// "when-present"; "add-all", "branch", "commit", "tag", "push", "pr".
std::string_view spelling(FileKind value);
std::string_view spelling(OnInvalidVersion value);
std::string_view spelling(RunPreCommit value);
std::string_view spelling(ActionConfig value);

// Exact, case-sensitive reading of a spelling; nothing when it is not one.
std::optional<FileKind> parse_file_kind(std::string_view text);
std::optional<OnInvalidVersion> parse_on_invalid_version(std::string_view text);
std::optional<RunPreCommit> parse_run_pre_commit(std::string_view text);
std::optional<ActionConfig> parse_action(std::string_view text);

// The flavour name shown in messages: "Any", "Simple", "Python", "Semver".
std::string_view flavour_name(FileKind kind);

}  // namespace qelm
