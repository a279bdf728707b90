/*
 * Finds the line of a configuration text that holds the string value at a key path and builds its
 * edited form. locate_key gives the value's byte span or a KeyProblem, which problem_text turns
 * into a message naming the file and the dotted key. find_key_line then requires the old version
 * inside that value and splices the replaced value back between the unchanged bytes around it on
 * its line.
 */
#include "bump/key_anchor.hpp"

#include <algorithm>

#include <algorithm>

#include "bump/display_path.hpp"
#include "common/text.hpp"
#include "change/lines.hpp"
#include "config/dotted_key.hpp"
#include "config/key_value.hpp"

namespace qelm {
namespace {

std::string problem_text(const KeyProblem& problem, DocumentFormat format,
                         const std::string& shown, const std::string& key) {
    switch (problem.kind) {
        case KeyProblemKind::invalid_document:
            return "Cannot read " + shown + " as " + std::string(format_name(format)) + ": " +
                   problem.detail;
        case KeyProblemKind::missing:
            // The detail is added in parentheses only when it is non-empty.
            return "Key " + key + " not found in " + shown +
                   (problem.detail.empty() ? "" : " (" + problem.detail + ")");
        case KeyProblemKind::not_string:
            return "Key " + key + " in " + shown + " holds " + problem.detail + ", not a string";
        case KeyProblemKind::multi_line:
            return "Key " + key + " in " + shown + " holds a multi-line string, not a version";
    }
    // Reached only when the kind is none of the four listed, and the message is then empty.
    return {};
}

}  // namespace

Result<SearchLine> find_key_line(std::string_view text, const std::filesystem::path& path,
                                 const std::vector<std::string>& key, std::string_view old_text,
                                 std::string_view new_text) {
    DocumentFormat format = document_format(path);
    auto span = locate_key(text, format, key);
    if (!span) return fail(problem_text(span.error(), format, display_path(path), dotted_key(key)));

    std::string_view value = text.substr(span->begin, span->end - span->begin);
    // Only the value's bytes are searched, and an empty old text counts as not found.
    if (old_text.empty() || value.find(old_text) == std::string_view::npos)
        return fail("Version '" + std::string(old_text) + "' not found in " + display_path(path) +
                    " at key " + dotted_key(key));

    std::size_t begin = line_start(text, span->begin);
    LineSpan line = line_at(text, begin);
    // Zero-based line number: a value whose line starts after two line feeds, that is on the third
    // line, gets index 2.
    auto index = static_cast<std::size_t>(std::count(text.begin(), text.begin() + begin, '\n'));
    std::string new_line(text.substr(begin, span->begin - begin));
    new_line += replace_all(value, old_text, new_text);
    new_line += text.substr(span->end, line.end - span->end);
    return SearchLine{{index, line}, std::move(new_line)};
}

}  // namespace qelm
