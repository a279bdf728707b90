// Where a value stands in JSON text. The JSON reader keeps no source
// positions, so this small scanner walks the text itself, stepping into
// objects only along the wanted key path. Pure: no I/O.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

// Bytes [begin, end) of one value's token, quotes or brackets included.
struct JsonSpan {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const JsonSpan&) const = default;
};

// The token of the value at `path` in `text`, which must be valid JSON (read
// by the JSON reader first); nothing when a step is missing or its parent is
// not an object. Of two equal keys in one object the last counts, as the
// reader keeps it.
std::optional<JsonSpan> find_json_value(std::string_view text,
                                        const std::vector<std::string>& path);

}  // namespace qelm
