/*
 * Renders a CheckReport in two forms: text for people, built section by section and passed through
 * terminal_text at the end, and one JSON document for scripts. The text shows each configuration
 * source with its state and unknown keys. The current version and the files come next, but only
 * when a configuration was found. Then come the commands, the other committed paths, the warnings,
 * the mistakes and whether a bump can run. The JSON carries the same fields, uses null where an
 * optional is empty, and takes can_bump from the problems alone.
 */
#include "check/check_report.hpp"

#include <nlohmann/json.hpp>

#include "common/terminal_text.hpp"
#include "git/tree_status.hpp"

namespace qelm {
namespace {

std::string document_kind(const std::string& name) {
    // Any name that does not end in ".json" is called TOML; e.g. "a.toml" or "a.cfg" both give
    // "TOML".
    return name.ends_with(".json") ? "JSON" : "TOML";
}

// Why a source was passed over or used, after its path.
std::string state_text(const SourceReport& source) {
    const SourceReading& r = source.reading;
    switch (r.state) {
        case SourceState::absent: return "not found";
        case SourceState::unreadable: return "passed over: cannot be read: " + r.detail;
        case SourceState::invalid_document:
            return "passed over: invalid " + document_kind(source.name) + " at " + r.detail;
        case SourceState::no_table: return "passed over: no " + source.table;
        case SourceState::invalid_record: return "passed over: " + r.detail;
        case SourceState::used: return "used";
        case SourceState::shadowed: return "not used: a source before it is used";
    }
    // Only a value outside the listed states falls through here, and it gets an empty reason.
    return {};
}

std::string unknown_text(const UnknownKey& key) {
    // An empty `nearest` means no close key was found, so the key is only reported as passed over.
    if (key.nearest.empty()) return "`" + key.path + "`: unknown key, passed over";
    return "`" + key.path + "`: did you mean `" + key.nearest + "`?";
}

std::string sources_text(const CheckReport& report) {
    std::string text = "Configuration sources, in precedence order:\n";
    for (const SourceReport& source : report.sources) {
        text += "  " + source.name + ": ";
        // A source without a path shows only its name before its state.
        if (source.path) text += source.path->string() + ": ";
        text += state_text(source) + "\n";
        for (const UnknownKey& key : source.reading.unknown)
            text += "    " + unknown_text(key) + "\n";
    }
    return text;
}

std::string file_text(const FileCheck& file) {
    // E.g. src "x.txt", kind k, with no key and no search, gives "  x.txt (kind k)", then one
    // indented "number: text" row per found line.
    std::string text = "  " + file.src + " (kind " + file.kind;
    if (file.key) text += ", key " + *file.key;
    if (file.search) text += ", search '" + *file.search + "'";
    text += ")\n";
    for (const FoundLine& line : file.lines)
        text += "    " + std::to_string(line.number) + ": " + line.text + "\n";
    if (file.error) text += "    error: " + *file.error + "\n";
    return text;
}

std::string files_text(const CheckReport& report) {
    // An empty list gets its own line so that the reader sees why nothing would change.
    if (report.files.empty()) return "Files: none listed, so a bump changes nothing\n";
    std::string text = "Files, with the lines that hold the current version:\n";
    for (const FileCheck& file : report.files) text += file_text(file);
    return text;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
    // A missing text becomes JSON null rather than an empty string, so scripts can tell unset from
    // empty.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json source_json(const SourceReport& source) {
    nlohmann::json unknown = nlohmann::json::array();
    // Each unknown key becomes an object, with a null `nearest` when no close key was found, the
    // same as the text form's test.
    for (const UnknownKey& key : source.reading.unknown)
        unknown.push_back({{"key", key.path},
                           {"nearest", key.nearest.empty() ? nlohmann::json(nullptr)
                                                           : nlohmann::json(key.nearest)}});
    // `state` is given by its spelling rather than its number, and `detail` is emitted as it is,
    // even when empty.
    return {{"name", source.name},
            {"path", source.path ? nlohmann::json(source.path->string()) : nlohmann::json(nullptr)},
            {"state", spelling(source.reading.state)},
            {"detail", source.reading.detail},
            {"unknown_keys", unknown}};
}

nlohmann::json file_json(const FileCheck& file) {
    nlohmann::json lines = nlohmann::json::array();
    for (const FoundLine& line : file.lines)
        lines.push_back({{"line", line.number}, {"text", line.text}});
    return {{"src", file.src},          {"kind", file.kind},
            {"key", optional_json(file.key)}, {"search", optional_json(file.search)},
            {"lines", lines},           {"error", optional_json(file.error)}};
}

}  // namespace

std::string check_text(const CheckReport& report) {
    std::string text = sources_text(report);
    // Without a configuration there is no version and no file list, so both sections are left out.
    if (report.found) {
        text += "\nCurrent version: " + report.current_version.value_or("(none)") + "\n\n";
        text += files_text(report);
    }
    if (!report.commands.empty()) text += "\nCommands around the commit, in order:\n";
    for (const std::string& command : report.commands) text += "  " + command + "\n";
    if (!report.also_committed.empty())
        text += "\nThe commit would also take: " + path_list(report.also_committed) + "\n";
    // One blank line sets the warnings apart; each warning is printed whole and without indent.
    if (!report.warnings.empty()) text += "\n";
    for (const std::string& warning : report.warnings) text += warning + "\n";
    if (!report.mistakes.empty()) {
        text += "\nThe configuration looks mistaken (check exits 1):\n";
        for (const std::string& mistake : report.mistakes) text += "  " + mistake + "\n";
    }
    // Whether a bump can run rests on problems alone, so a report with only mistakes still reads
    // "A bump can run." while check_status gives 1.
    if (report.problems.empty()) {
        text += "\nA bump can run.\n";
    } else {
        text += "\nA bump would stop:\n";
        for (const std::string& problem : report.problems) text += "  " + problem + "\n";
    }
    // terminal_text is applied once to the whole built text rather than to each outside piece.
    return terminal_text(text);
}

std::string check_json(const CheckReport& report) {
    nlohmann::json sources = nlohmann::json::array();
    for (const SourceReport& source : report.sources) sources.push_back(source_json(source));
    nlohmann::json files = nlohmann::json::array();
    for (const FileCheck& file : report.files) files.push_back(file_json(file));
    // can_bump, like the text's closing line, looks at problems only; mistakes do not change it.
    nlohmann::json document = {{"sources", sources},
                               {"config_found", report.found},
                               {"current_version", optional_json(report.current_version)},
                               {"files", files},
                               {"problems", report.problems},
                               {"mistakes", report.mistakes},
                               {"warnings", report.warnings},
                               {"commands", report.commands},
                               {"also_committed", report.also_committed},
                               {"can_bump", report.problems.empty()}};
    // Indented by two spaces, with non-ASCII left as is; the `replace` handler puts U+FFFD in
    // place of invalid UTF-8 instead of throwing, so file text that is not UTF-8 still dumps. A
    // final newline ends the output.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace qelm
