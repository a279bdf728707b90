// Reading the configuration from JSON (package.json).
#include "config/read_json.hpp"

#include <nlohmann/json.hpp>

#include "config/parse_json.hpp"
#include "config/record_reader.hpp"

namespace qelm {
namespace {

// Adapts one JSON value to the View interface the record reader templates expect; it only points
// into the parsed document, so that document must outlive the view.
struct JsonView {
    const nlohmann::json* value;

    bool is_null() const { return value->is_null(); }
    bool is_table() const { return value->is_object(); }
    bool is_array() const { return value->is_array(); }
    const std::string* text() const {
        return value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
    }
    std::optional<bool> boolean() const {
        if (value->is_boolean()) return value->get<bool>();
        return std::nullopt;
    }
    // Only a number written as an integer: 3.0 and 3e0 are kept as floats.
    std::optional<std::uint64_t> unsigned_integer() const {
        // A non-negative integer may be held either as unsigned or as signed, so both are
        // accepted; a signed negative one, such as -1, gives nothing.
        if (value->is_number_unsigned()) return value->get<std::uint64_t>();
        if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
            return static_cast<std::uint64_t>(value->get<std::int64_t>());
        return std::nullopt;
    }
    std::optional<JsonView> get(std::string_view key) const {
        // On a value that is not an object, find returns end, so a missing key and a non-table
        // both give nothing here.
        auto found = value->find(std::string(key));
        if (found == value->end()) return std::nullopt;
        return JsonView{&*found};
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> list;
        for (const auto& [key, element] : value->items()) list.push_back(key);
        return list;
    }
    // Iterating an object would yield its values, so callers check is_array first, as to_list and
    // unknown_keys do.
    std::vector<JsonView> elements() const {
        std::vector<JsonView> list;
        for (const nlohmann::json& element : *value) list.push_back(JsonView{&element});
        return list;
    }
};

}  // namespace

Result<Config> config_from_json(const nlohmann::json& value) {
    return record::to_config(JsonView{&value});
}

SourceReading read_json_source(std::string_view text, KeyPath config_keys) {
    auto document = parse_json(text);
    if (!document) return {SourceState::invalid_document, document.error(), {}};
    // The view points into `document`, which lives until read_source has finished with it.
    return record::read_source(JsonView{&*document}, config_keys);
}

std::optional<Config> config_from_json_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys) {
    auto document = parse_json(text);
    if (!document) return std::nullopt;
    return record::from_manifest(JsonView{&*document}, config_keys, version_keys);
}

}  // namespace qelm
