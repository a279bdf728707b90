#include "config/parse_json.hpp"

#include <exception>
#include <string>

namespace qelm {

Result<nlohmann::json> parse_json(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: ..."
        std::string_view what = e.what();
        constexpr std::string_view at = "parse error at ";
        auto found = what.find(at);
        if (found != std::string_view::npos)
            return fail(std::string(what.substr(found + at.size())));
        return fail(std::string(what));
    } catch (const std::exception& e) {  // other reader errors and allocation failures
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
