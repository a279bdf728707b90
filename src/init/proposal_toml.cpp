/*
 * Turns a Proposal into a Config, then into qelm.toml text, and checks that text by parsing it
 * back with the configuration reader and comparing the result key by key. proposal_config decides
 * what the file means. proposal_toml writes only the keys that differ from their defaults, through
 * git_table and file_table. Each string is quoted by toml_string in the plainest TOML form that
 * holds it. read_back must get the Config that proposal_config built; its message names the first
 * key where the two disagree.
 */
#include "init/proposal_toml.hpp"

#include <algorithm>

#include "config/dotted_key.hpp"
#include "config/read_toml.hpp"

namespace qelm {
namespace {

// A character a literal string cannot hold: a control character, with tab
// allowed, and line breaks in a multi-line one.
bool control(char c, bool multi_line) {
    auto byte = static_cast<unsigned char>(c);
    // Tab is allowed in every string, a line break only in a multi-line one: control('\n', false)
    // is true, control('\n', true) false.
    if (c == '\t' || (multi_line && c == '\n')) return false;
    return byte < 0x20 || byte == 0x7F;
}

bool holds_control(std::string_view text, bool multi_line) {
    return std::any_of(text.begin(), text.end(), [&](char c) { return control(c, multi_line); });
}

std::optional<FileKind> shared_kind(const Proposal& proposal) {
    for (const ProposedFile& file : proposal.files)
        if (file.kind != proposal.files.front().kind) return std::nullopt;
    return proposal.files.empty() ? FileKind::any : proposal.files.front().kind;
}

std::string quoted_list(const std::vector<ActionConfig>& actions) {
    std::string text = "[";
    for (ActionConfig action : actions) {
        // text is "[" until the first item is added, so a size above 1 tells that a separator is
        // due.
        if (text.size() > 1) text += ", ";
        text += basic_quoted(spelling(action));
    }
    return text + "]";
}

std::string git_table(const Proposal& proposal, const Config& config) {
    std::string text = "\n[git]\n";
    if (proposal.git == GitPlace::outside)
        text += "# Not inside a git repository: no git steps follow a bump.\n";
    text += "actions = " + quoted_list(config.git.actions) + "\n";
    if (config.git.require_clean) text += "require-clean = true\n";
    if (config.git.template_kind)
        text += "template-kind = " + basic_quoted(spelling(*config.git.template_kind)) + "\n";
    return text;
}

std::string file_table(const FileConfig& file) {
    std::string text = "\n[[file]]\nsrc = " + toml_string(file.src.string()) + "\n";
    if (file.kind) text += "kind = " + basic_quoted(spelling(*file.kind)) + "\n";
    if (file.key) text += "key = " + toml_string(dotted_key(*file.key)) + "\n";
    if (file.search) text += "search = " + toml_string(*file.search) + "\n";
    return text;
}

// The first key whose value differs, as the configuration names it.
std::optional<std::string> first_difference(const Config& read, const Config& meant) {
    if (read.current_version != meant.current_version) return "current-version";
    if (read.default_kind != meant.default_kind) return "default-kind";
    if (read.on_invalid_version != meant.on_invalid_version) return "on-invalid-version";
    if (read.git.actions != meant.git.actions) return "git.actions";
    if (read.git.require_clean != meant.git.require_clean) return "git.require-clean";
    if (read.git.template_kind != meant.git.template_kind) return "git.template-kind";
    // Sizes are compared first, so the loop never indexes past the end of meant.file.
    if (read.file.size() != meant.file.size()) return "file";
    for (std::size_t i = 0; i < read.file.size(); ++i)
        if (read.file[i] != meant.file[i]) return "file[" + std::to_string(i) + "]";
    return std::nullopt;
}

// A basic string, with "\n" for a line break.
std::string basic_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Each character is run through basic_quoted on its own and its surrounding quotes are cut
        // off, which keeps whatever escape it gives; only a line break is replaced, by \n.
        std::string one = basic_quoted(std::string_view(&c, 1));
        out += c == '\n' ? "\\n" : one.substr(1, one.size() - 2);
    }
    return out + "\"";
}

}  // namespace

Config proposal_config(const Proposal& proposal) {
    Config config;
    config.current_version = proposal.version;
    auto shared = shared_kind(proposal);
    // In the mixed case default-kind stays any, and the loop below gives every file its own kind.
    config.default_kind = shared.value_or(FileKind::any);
    bool semver = std::any_of(proposal.files.begin(), proposal.files.end(),
                              [](const ProposedFile& f) { return f.kind == FileKind::semver; });
    if (semver) config.on_invalid_version = OnInvalidVersion::cast;
    if (proposal.git == GitPlace::outside) {
        config.git.actions.clear();
    } else {
        config.git.require_clean = true;
        if (proposal.kind == FileKind::semver) config.git.template_kind = FileKind::semver;
    }
    for (const ProposedFile& file : proposal.files) {
        std::optional<FileKind> kind;
        // When a flavour is shared it sits in default-kind alone, so each file's kind stays empty.
        if (!shared) kind = file.kind;
        config.file.push_back({file.src, kind, file.search, file.key});
    }
    return config;
}

std::string toml_string(std::string_view text) {
    // Preference runs in order: 1.2.3 gives "1.2.3"; a\b has a backslash but no apostrophe, so it
    // gives 'a\b'; then a multi-line literal; and the escaped form last.
    if (text.find_first_of("\"\\") == std::string_view::npos && !holds_control(text, false))
        return "\"" + std::string(text) + "\"";
    if (text.find('\'') == std::string_view::npos && !holds_control(text, false))
        return "'" + std::string(text) + "'";
    // A text holding ''' would end the literal early, TOML drops a line break right after the
    // opening delimiter, and a trailing ' would run into the closing '''. Each of these cases
    // falls to the escaped form.
    bool multi_line_literal = text.find("'''") == std::string_view::npos &&
                              !text.starts_with('\n') && !text.ends_with('\'') &&
                              !holds_control(text, true);
    if (multi_line_literal) return "'''" + std::string(text) + "'''";
    return basic_string(text);
}

std::string proposal_toml(const Proposal& proposal) {
    Config config = proposal_config(proposal);
    std::string text = "# qelm's configuration: `qelm check` explains it.\n";
    text += "current-version = " + toml_string(proposal.version) + "\n";
    // A key at its default is left out, so read_back matches only where the reader fills in that
    // same default.
    if (config.default_kind != FileKind::any)
        text += "default-kind = " + basic_quoted(spelling(config.default_kind)) + "\n";
    if (config.on_invalid_version == OnInvalidVersion::cast)
        text += "on-invalid-version = \"cast\"\n";
    text += git_table(proposal, config);
    // Files are written in config order, so the index in a "file[i]" message counts [[file]]
    // tables from the top.
    for (const FileConfig& file : config.file) text += file_table(file);
    return text;
}

Result<void> read_back(std::string_view text, const Config& config) {
    auto read = config_from_toml_text(text);
    if (!read) return fail("The proposed qelm.toml does not read back: " + read.error());
    // "file[2]", for example, points at the third [[file]] table.
    if (auto key = first_difference(*read, config))
        return fail("The proposed qelm.toml reads back with another " + *key);
    return {};
}

}  // namespace qelm
