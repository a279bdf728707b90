/*
 * Finds the byte span inside the quotes of one string value at a key path in a TOML or JSON
 * document. Each format parses the whole document and walks the path through the parsed tree
 * first, reporting a bad document, a missing step, a non-table parent or a non-string value as a
 * KeyProblem. Only then is the position taken: from the TOML node's source position, or from the
 * JSON scanner, as the JSON reader keeps none.
 */
#include "config/key_value.hpp"

#include "config/dotted_key.hpp"
#include "config/json_scan.hpp"
#include "config/parse_json.hpp"
#include "config/parse_toml.hpp"
#include "config/toml_position.hpp"

namespace qelm {
namespace {

using Located = std::expected<KeySpan, KeyProblem>;

std::unexpected<KeyProblem> problem(KeyProblemKind kind, std::string detail = {}) {
    return std::unexpected<KeyProblem>(KeyProblem{kind, std::move(detail)});
}

// "package holds a string": the first `count` parts of `path`, whose value is
// not a table.
std::string parent_detail(const std::vector<std::string>& path, std::size_t count,
                          const char* holds) {
    // For package.version.x with package.version a string, count 2 gives "package.version holds a
    // string".
    std::vector<std::string> parent(path.begin(), path.begin() + static_cast<long>(count));
    return dotted_key(parent) + " holds " + holds;
}

const char* toml_type_name(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::boolean: return "a boolean";
        default: return "a date or time";
    }
}

// The inside of the one-line string whose opening quote is at `i`.
Located string_inside(std::string_view text, std::size_t i) {
    if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
        return problem(KeyProblemKind::not_string, "a value written otherwise");
    const char quote = text[i];
    // Three quotes in a row open a multi-line string, which is reported as multi_line rather than
    // spanned.
    if (text.substr(i, 3) == std::string(3, quote)) return problem(KeyProblemKind::multi_line);
    std::size_t end = i + 1;
    while (end < text.size() && text[end] != quote && text[end] != '\n') {
        // In a basic string a backslash skips the next character, so an escaped quote does not end
        // the span.
        if (quote == '"' && text[end] == '\\') ++end;
        ++end;
    }
    // The span leaves out both quotes; its end is the closing quote, a line end or the end of the
    // text.
    return KeySpan{i + 1, std::min(end, text.size())};
}

Located locate_toml(std::string_view text, const std::vector<std::string>& path) {
    auto table = parse_toml(text);
    if (!table) return problem(KeyProblemKind::invalid_document, table.error());
    const toml::node* node = &*table;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const toml::table* parent = node->as_table();
        if (!parent)
            return problem(KeyProblemKind::missing, parent_detail(path, k, toml_type_name(*node)));
        node = parent->get(path[k]);
        if (!node) return problem(KeyProblemKind::missing);
    }
    if (!node->is_string()) return problem(KeyProblemKind::not_string, toml_type_name(*node));
    // The node's source start is turned into a byte offset, where string_inside expects the
    // opening quote.
    return string_inside(text, offset_of(text, line_starts(text), node->source().begin));
}

Located locate_json(std::string_view text, const std::vector<std::string>& path) {
    auto document = parse_json(text);
    if (!document) return problem(KeyProblemKind::invalid_document, document.error());
    const nlohmann::json* value = &*document;
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (!value->is_object())
            return problem(KeyProblemKind::missing, parent_detail(path, k, json_type_name(*value)));
        auto found = value->find(path[k]);
        if (found == value->end()) return problem(KeyProblemKind::missing);
        value = &*found;
    }
    if (!value->is_string()) return problem(KeyProblemKind::not_string, json_type_name(*value));
    auto span = find_json_value(text, path);
    // A scan that finds nothing is reported as a missing key rather than giving a span.
    if (!span) return problem(KeyProblemKind::missing);
    // Drops the quote at each end of the string token.
    return KeySpan{span->begin + 1, span->end - 1};
}

}  // namespace

DocumentFormat document_format(const std::filesystem::path& file) {
    // Any other extension, or none, is read as TOML.
    return file.extension() == ".json" ? DocumentFormat::json : DocumentFormat::toml;
}

std::string_view format_name(DocumentFormat format) {
    return format == DocumentFormat::json ? "JSON" : "TOML";
}

std::expected<KeySpan, KeyProblem> locate_key(std::string_view text, DocumentFormat format,
                                              const std::vector<std::string>& path) {
    return format == DocumentFormat::json ? locate_json(text, path) : locate_toml(text, path);
}

}  // namespace qelm
