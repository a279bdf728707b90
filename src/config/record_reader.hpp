// Reading the configuration records from a parsed document, the same steps for
// TOML and JSON. A View wraps one value of the document and offers:
//   is_null(), is_table(), is_array(), text() -> const std::string*,
//   boolean() -> std::optional<bool>,
//   unsigned_integer() -> std::optional<std::uint64_t> (only an integer >= 0),
//   get(key) -> std::optional<View>, elements() -> std::vector<View>.
//   keys() -> std::vector<std::string> (of a table, in document order).
// Only the known keys are looked up, so every unknown key is passed over.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"
#include "config/dotted_key.hpp"
#include "config/source_report.hpp"

namespace qelm::record {

// A failure text under one more step of its key path: "`kind`: ..." under
// "[0]" and then "file" reads "`file[0].kind`: ...".
inline std::string within(std::string_view step, const std::string& error) {
    if (!error.starts_with('`')) return "`" + std::string(step) + "`: " + error;
    std::string_view inner = std::string_view(error).substr(1);
    return "`" + std::string(step) + (inner.starts_with('[') ? "" : ".") + std::string(inner);
}

template <class View>
Result<std::string> to_text(const View& v) {
    if (const std::string* s = v.text()) return *s;
    return fail("expected a string");
}

template <class Enum, class View>
Result<Enum> to_enum(const View& v, std::optional<Enum> (*parse)(std::string_view)) {
    auto text = to_text(v);
    if (!text) return fail(text.error());
    if (auto value = parse(*text)) return *value;
    return fail("unknown spelling '" + *text + "'");
}

template <class View>
Result<bool> to_bool(const View& v) {
    if (auto b = v.boolean()) return *b;
    return fail("expected true or false");
}

template <class View>
Result<std::uint64_t> to_count(const View& v) {
    if (auto n = v.unsigned_integer()) return *n;
    return fail("expected an integer of 0 or more");
}

template <class T, class View, class Convert>
Result<std::vector<T>> to_list(const View& v, Convert convert) {
    if (!v.is_array()) return fail("expected an array");
    std::vector<T> list;
    for (const View& element : v.elements()) {
        auto item = convert(element);
        if (!item) return fail(within("[" + std::to_string(list.size()) + "]", item.error()));
        list.push_back(std::move(*item));
    }
    return list;
}

// A command as its words: a non-empty array of strings, the program first.
template <class View>
Result<std::vector<std::string>> to_command(const View& v) {
    auto words = to_list<std::string>(v, to_text<View>);
    if (!words) return fail(words.error());
    if (words->empty()) return fail("expected the program and its arguments");
    return words;
}

// Converts the value under `key`, if there is one, into `target`. With
// `null_is_absent`, a null value leaves `target` as it was.
template <class View, class T, class Convert>
Result<void> read_key(const View& table, std::string_view key, T& target, Convert convert,
                      bool null_is_absent = false) {
    auto value = table.get(key);
    if (!value || (null_is_absent && value->is_null())) return {};
    auto converted = convert(*value);
    if (!converted) return fail(within(key, converted.error()));
    target = std::move(*converted);
    return {};
}

// Runs the steps in order and stops at the first failure.
template <class... Steps>
Result<void> in_order(Steps&&... steps) {
    Result<void> result;
    (void)((result = steps(), result.has_value()) && ...);
    return result;
}

template <class View>
Result<ActionConfig> to_action(const View& v) {
    return to_enum<ActionConfig>(v, parse_action);
}

template <class View>
Result<FileKind> to_kind(const View& v) {
    return to_enum<FileKind>(v, parse_file_kind);
}

template <class View>
Result<std::vector<std::vector<std::string>>> to_commands(const View& v) {
    return to_list<std::vector<std::string>>(v, to_command<View>);
}

template <class View>
Result<GitConfig> to_git(const View& v) {
    if (!v.is_table()) return fail("expected a table");
    GitConfig git;
    auto read = in_order(
        [&] {
            return read_key(v, "actions", git.actions, [](const View& x) {
                return to_list<ActionConfig>(x, to_action<View>);
            });
        },
        [&] {
            return read_key(v, "run-pre-commit", git.run_pre_commit, [](const View& x) {
                return to_enum<RunPreCommit>(x, parse_run_pre_commit);
            });
        },
        [&] { return read_key(v, "tag-template", git.tag_template, to_text<View>); },
        [&] { return read_key(v, "commit-template", git.commit_template, to_text<View>); },
        [&] { return read_key(v, "branch-template", git.branch_template, to_text<View>); },
        [&] { return read_key(v, "template-kind", git.template_kind, to_kind<View>, true); },
        [&] { return read_key(v, "require-clean", git.require_clean, to_bool<View>); },
        [&] { return read_key(v, "before-commit", git.before_commit, to_commands<View>); },
        [&] { return read_key(v, "after-push", git.after_push, to_commands<View>); });
    if (!read) return fail(read.error());
    return git;
}

// A key path: a dotted key ("package.version") or an array of its parts
// (["packages", "", "version"]).
template <class View>
Result<std::vector<std::string>> to_key_path(const View& v) {
    if (const std::string* s = v.text()) {
        auto parts = parse_dotted_key(*s);
        if (!parts) return fail("not a key path: " + parts.error());
        return parts;
    }
    auto parts = to_list<std::string>(v, to_text<View>);
    if (!parts) return fail("expected a string or an array of strings");
    if (parts->empty()) return fail("expected at least one part");
    return parts;
}

template <class View>
Result<FileConfig> to_file(const View& v) {
    if (!v.is_table()) return fail("expected a table");
    FileConfig file;
    std::optional<std::string> src;
    auto read = in_order([&] { return read_key(v, "src", src, to_text<View>); },
                         [&] { return read_key(v, "kind", file.kind, to_kind<View>, true); },
                         [&] { return read_key(v, "search", file.search, to_text<View>, true); },
                         [&] { return read_key(v, "key", file.key, to_key_path<View>, true); });
    if (!read) return fail(read.error());
    if (!src) return fail(within("src", "missing"));
    file.src = std::move(*src);
    return file;
}

template <class View>
Result<Config> to_config(const View& v) {
    if (!v.is_table()) return fail("expected a table");
    Config config;
    auto read = in_order(
        [&] { return read_key(v, "current-version", config.current_version, to_text<View>, true); },
        [&] { return read_key(v, "context-lines", config.context_lines, to_count<View>, true); },
        [&] { return read_key(v, "default-kind", config.default_kind, to_kind<View>); },
        [&] {
            return read_key(v, "on-invalid-version", config.on_invalid_version, [](const View& x) {
                return to_enum<OnInvalidVersion>(x, parse_on_invalid_version);
            });
        },
        [&] { return read_key(v, "git", config.git, to_git<View>); },
        [&] {
            return read_key(v, "file", config.file,
                            [](const View& x) { return to_list<FileConfig>(x, to_file<View>); });
        });
    if (!read) return fail(read.error());
    return config;
}

// Follows `keys` from `root` through tables; nothing when a step is missing or
// its parent is not a table.
template <class View>
std::optional<View> lookup(const View& root, std::initializer_list<std::string_view> keys) {
    std::optional<View> at = root;
    for (std::string_view key : keys) {
        if (!at->is_table()) return std::nullopt;
        at = at->get(key);
        if (!at) return std::nullopt;
    }
    return at;
}

// A manifest's configuration: the record under `config_keys`, completed by the
// manifest's own version under `version_keys` when that is a string.
template <class View>
std::optional<Config> from_manifest(const View& root,
                                    std::initializer_list<std::string_view> config_keys,
                                    std::initializer_list<std::string_view> version_keys) {
    auto found = lookup(root, config_keys);
    if (!found) return std::nullopt;
    auto config = to_config(*found);
    if (!config) return std::nullopt;
    if (!config->current_version)
        if (auto version = lookup(root, version_keys))
            if (const std::string* text = version->text()) config->current_version = *text;
    return std::move(*config);
}

// The keys each record reads; any other key is passed over.
inline constexpr std::string_view config_keys[] = {"current-version", "context-lines",
                                                   "default-kind",    "on-invalid-version",
                                                   "git",             "file"};
inline constexpr std::string_view git_keys[] = {
    "actions",         "run-pre-commit", "tag-template",  "commit-template", "branch-template",
    "template-kind",   "require-clean",  "before-commit", "after-push"};
inline constexpr std::string_view file_keys[] = {"src", "kind", "search", "key"};

template <class View>
void add_unknown(const View& v, std::span<const std::string_view> known, const std::string& at,
                 std::vector<UnknownKey>& unknown) {
    for (const std::string& key : v.keys()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        unknown.push_back({at + key, std::string(nearest_key(key, known))});
    }
}

// Every key of the record at `v` that no record reads, in the order the
// reader keeps them within each table: the top level, then `git`, then each
// file entry.
template <class View>
std::vector<UnknownKey> unknown_keys(const View& v) {
    std::vector<UnknownKey> unknown;
    if (!v.is_table()) return unknown;
    add_unknown(v, config_keys, "", unknown);
    if (auto git = v.get("git"); git && git->is_table())
        add_unknown(*git, git_keys, "git.", unknown);
    if (auto files = v.get("file"); files && files->is_array()) {
        std::size_t i = 0;
        for (const View& file : files->elements()) {
            if (file.is_table())
                add_unknown(file, file_keys, "file[" + std::to_string(i) + "].", unknown);
            ++i;
        }
    }
    return unknown;
}

// What a source's document gives: the record, or why it is passed over.
template <class View>
SourceReading read_source(const View& root, std::initializer_list<std::string_view> config_keys) {
    auto found = lookup(root, config_keys);
    if (!found) return {SourceState::no_table, {}, {}};
    auto config = to_config(*found);
    if (!config) return {SourceState::invalid_record, config.error(), {}};
    return {SourceState::used, {}, unknown_keys(*found)};
}

}  // namespace qelm::record
