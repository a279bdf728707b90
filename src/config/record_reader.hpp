// Reading the configuration records from a parsed document, the same steps for
// TOML and JSON. A View wraps one value of the document and offers:
//   is_null(), is_table(), is_array(), text() -> const std::string*,
//   unsigned_integer() -> std::optional<std::uint64_t> (only an integer >= 0),
//   get(key) -> std::optional<View>, elements() -> std::vector<View>.
// Only the known keys are looked up, so every unknown key is passed over.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm::record {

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
        if (!item) return fail(item.error());
        list.push_back(std::move(*item));
    }
    return list;
}

// Converts the value under `key`, if there is one, into `target`. With
// `null_is_absent`, a null value leaves `target` as it was.
template <class View, class T, class Convert>
Result<void> read_key(const View& table, std::string_view key, T& target, Convert convert,
                      bool null_is_absent = false) {
    auto value = table.get(key);
    if (!value || (null_is_absent && value->is_null())) return {};
    auto converted = convert(*value);
    if (!converted) return fail(std::string(key) + ": " + converted.error());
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
        [&] { return read_key(v, "branch-template", git.branch_template, to_text<View>); });
    if (!read) return fail(read.error());
    return git;
}

template <class View>
Result<FileConfig> to_file(const View& v) {
    if (!v.is_table()) return fail("expected a table");
    FileConfig file;
    std::optional<std::string> src;
    auto read = in_order([&] { return read_key(v, "src", src, to_text<View>); },
                         [&] { return read_key(v, "kind", file.kind, to_kind<View>, true); },
                         [&] { return read_key(v, "search", file.search, to_text<View>, true); });
    if (!read) return fail(read.error());
    if (!src) return fail("src: missing");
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

}  // namespace qelm::record
