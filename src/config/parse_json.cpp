#include "config/parse_json.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace qelm {
namespace {

// Where the reader stopped and why: its offset in the text and its message.
struct JsonFailure {
    std::size_t offset = 0;
    std::string message;
};

// The reader's tree builder (the one json::parse uses, duplicate keys and all),
// keeping the first failure instead of throwing, so that a failure without a
// line and column of its own (a number too large) still has its offset: only
// the builder is told where the reader stopped.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    explicit TreeBuilder(nlohmann::json& root) : json_sax_dom_parser(root, false) {}

    bool parse_error(std::size_t offset, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) {
        failure = JsonFailure{offset, error.what()};
        return false;
    }

    std::optional<JsonFailure> failure;
};

// "line 2, column 9": the line and the characters read on it up to `offset`,
// counted as the reader counts them in its own syntax errors.
std::string position_text(std::string_view text, std::size_t offset) {
    std::string_view read = text.substr(0, std::min(offset, text.size()));
    std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(read, '\n'));
    std::size_t line_start = read.rfind('\n');
    std::size_t column = line_start == std::string_view::npos ? read.size()
                                                              : read.size() - line_start - 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// "line 1, column 5: " and the reader's description, without the reader's
// own "[json.exception....]" name.
std::string failure_text(std::string_view text, const JsonFailure& failure) {
    std::string_view what = failure.message;
    if (what.starts_with("[json.exception.")) {
        std::size_t name_end = what.find("] ");
        if (name_end != std::string_view::npos) what.remove_prefix(name_end + 2);
    }
    // A syntax error names its line and column itself.
    constexpr std::string_view at = "parse error at ";
    if (what.starts_with(at)) return std::string(what.substr(at.size()));
    return position_text(text, failure.offset) + ": " + std::string(what);
}

}  // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
    try {
        nlohmann::json document;
        TreeBuilder builder(document);
        nlohmann::json::sax_parse(text, &builder);
        if (builder.failure) return fail(failure_text(text, *builder.failure));
        return document;
    } catch (const std::exception& e) {  // allocation failures
        return fail(e.what());
    }
}

const char* json_type_name(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a boolean";
        default: return "a number";
    }
}

}  // namespace qelm
