// The `config` command: the configuration, defaults filled in, written as a
// TOML document with a fixed layout. Written by hand so that the layout and
// the choice of string form are exactly ours.
#include "cli/show_config.hpp"

#include <vector>

#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "common/utf8.hpp"
#include "config/dotted_key.hpp"

namespace qelm {
namespace {

// Below U+0020 except tab and line feed, or U+007F; a carriage return counts.
// So do the C1 controls and the bidirectional controls: written as escapes,
// they read back the same and cannot steer the terminal that shows them.
bool is_control(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
           is_bidi_control(c);
}

// Calls `each(code point, its bytes)` for every character of `text`; a byte
// that is not valid UTF-8 (never in a loaded configuration) passes as itself.
template <typename Each>
void for_each_char(std::string_view text, Each each) {
    for (std::size_t i = 0; i < text.size();) {
        Utf8Step step = next_utf8(text.substr(i));
        char32_t c = step.valid ? step.code_point : 0xFFFD;
        each(c, text.substr(i, step.length));
        i += step.length;
    }
}

bool has_control(std::string_view text) {
    bool found = false;
    for_each_char(text, [&](char32_t c, std::string_view) { found = found || is_control(c); });
    return found;
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The escape of one character in the basic forms, or nothing when it stands
// as it is. Double quotes and line feeds are handled by the caller.
std::string escape(char32_t c) {
    switch (c) {
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case '\\': return "\\\\";
        default: break;
    }
    if (!is_control(c)) return {};
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string e = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) e += hex[(c >> shift) & 0xF];
    return e;
}

std::string basic_string(std::string_view text) {
    std::string s = "\"";
    for_each_char(text, [&](char32_t c, std::string_view bytes) {
        if (c == '"')
            s += "\\\"";
        else if (c == '\n')
            s += "\\n";
        else if (auto e = escape(c); !e.empty())
            s += e;
        else
            s += bytes;
    });
    return s + "\"";
}

// Line feeds stay as they are; of three double quotes in a row the third is
// escaped, and counting starts again after it.
std::string multi_line_basic_string(std::string_view text) {
    std::string s = has(text, "\n") ? "\"\"\"\n" : "\"\"\"";
    int quotes = 0;
    for_each_char(text, [&](char32_t c, std::string_view bytes) {
        if (c == '"') {
            quotes = (quotes + 1) % 3;
            s += quotes == 0 ? "\\\"" : "\"";
            return;
        }
        quotes = 0;
        if (auto e = escape(c); !e.empty())
            s += e;
        else
            s += bytes;
    });
    return s + "\"\"\"";
}

std::string multi_line_literal_string(std::string_view text) {
    std::string s = has(text, "\n") ? "'''\n" : "'''";
    s += text;
    return s + "'''";
}

// The first TOML string form that holds `text` unchanged.
std::string toml_string(std::string_view text) {
    const bool control = has_control(text);
    const bool line_feed = has(text, "\n");
    const bool backslash = has(text, "\\");
    if (!control && !line_feed && !backslash && !has(text, "\"")) return basic_string(text);
    if (!control && !line_feed && !has(text, "'")) return "'" + std::string(text) + "'";
    if (!control && !backslash && !has(text, "\"\"\"")) return multi_line_basic_string(text);
    if (control || has(text, "'''"))
        return line_feed ? multi_line_basic_string(text) : basic_string(text);
    return multi_line_literal_string(text);
}

std::string toml_array(const std::vector<std::string>& elements) {
    if (elements.empty()) return "[]";
    if (elements.size() == 1) return "[" + elements.front() + "]";
    std::string s = "[\n";
    for (const auto& element : elements) s += "    " + element + ",\n";
    return s + "]";
}

// [["uv", "lock"], ["git", "status"]]: one command a line when there are several.
std::string commands_array(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::string> rows;
    for (const std::vector<std::string>& words : commands) {
        std::string row = "[";
        for (const std::string& word : words) row += (row.size() > 1 ? ", " : "") + toml_string(word);
        rows.push_back(row + "]");
    }
    return toml_array(rows);
}

void line(std::string& doc, std::string_view key, std::string_view value) {
    doc += key;
    doc += " = ";
    doc += value;
    doc += '\n';
}

void text_line(std::string& doc, std::string_view key, std::string_view text) {
    line(doc, key, toml_string(text));
}

std::string git_table(const GitConfig& git) {
    std::vector<std::string> actions;
    for (ActionConfig action : git.actions) actions.push_back(toml_string(spelling(action)));
    std::string doc = "[git]\n";
    line(doc, "actions", toml_array(actions));
    text_line(doc, "run-pre-commit", spelling(git.run_pre_commit));
    text_line(doc, "tag-template", git.tag_template);
    text_line(doc, "commit-template", git.commit_template);
    text_line(doc, "branch-template", git.branch_template);
    // Keys a configuration sets only when it wants what they do.
    if (git.template_kind) text_line(doc, "template-kind", spelling(*git.template_kind));
    if (git.require_clean) line(doc, "require-clean", "true");
    for (auto [key, commands] : {std::pair{"before-commit", &git.before_commit},
                                 std::pair{"after-push", &git.after_push}})
        if (!commands->empty()) line(doc, key, commands_array(*commands));
    return doc;
}

std::string file_table(const FileConfig& file) {
    std::string doc = "[[file]]\n";
    text_line(doc, "src", file.src.string());
    if (file.kind) text_line(doc, "kind", spelling(*file.kind));
    if (file.key) text_line(doc, "key", dotted_key(*file.key));
    if (file.search) text_line(doc, "search", *file.search);
    return doc;
}

}  // namespace

std::string config_to_toml(const Config& config) {
    std::string doc;
    if (config.current_version) text_line(doc, "current-version", *config.current_version);
    if (config.context_lines) line(doc, "context-lines", std::to_string(*config.context_lines));
    text_line(doc, "default-kind", spelling(config.default_kind));
    text_line(doc, "on-invalid-version", spelling(config.on_invalid_version));
    // An empty list stays in the top-level table: after [git] it would belong to git.
    if (config.file.empty()) line(doc, "file", "[]");
    doc += "\n" + git_table(config.git);
    for (const FileConfig& file : config.file) doc += "\n" + file_table(file);
    return doc;
}

void show_config(const Config& config) { out(config_to_toml(config) + "\n"); }

}  // namespace qelm
