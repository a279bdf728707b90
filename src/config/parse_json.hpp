// JSON text read as every JSON file is read here: standard JSON, the last of
// two equal keys kept. Inside config/ only: the JSON reader stays private here.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qelm {

// A syntax error reads "line 1, column 5: " and the reader's description.
Result<nlohmann::json> parse_json(std::string_view text);

// "a string", "an object", "a number", ...: what a JSON value holds.
const char* json_type_name(const nlohmann::json& value);

}  // namespace qelm
