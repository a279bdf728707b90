// What became of each configuration source: found or not, read or passed
// over and why, and the keys in it that no record reads. For explaining a
// configuration; loading itself passes over a failed source silently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

enum class SourceState : std::uint8_t {
    absent,            // no file of that name upward
    unreadable,        // detail: the system's reason, or "not valid UTF-8"
    invalid_document,  // detail: "line 3, column 7: ..." from the TOML or JSON reader
    no_table,          // the manifest holds no configuration
    invalid_record,    // detail: "`file[0].kind`: unknown spelling 'Python'"
    used,              // the configuration comes from here
    shadowed,          // usable, but a source before it is used
};

std::string_view spelling(SourceState state);  // "absent", "unreadable", ...

// A key no record reads, by its path ("files", "file[0].serach") and the
// known key nearest to it ("file"), empty when none is near.
struct UnknownKey {
    std::string path;
    std::string nearest;

    bool operator==(const UnknownKey&) const = default;
};

// The known key within two edits of `key` once case and "_" are set aside,
// the nearest first; empty when none is.
std::string_view nearest_key(std::string_view key, std::span<const std::string_view> known);

// One source's document read as loading reads it.
struct SourceReading {
    SourceState state = SourceState::absent;
    std::string detail;
    std::vector<UnknownKey> unknown;
};

struct SourceReport {
    std::string name;  // "qelm.toml", "pyproject.toml", ...
    std::string table;  // where the record sits: "the whole file", "[tool.qelm]", ...
    std::optional<std::filesystem::path> path;
    SourceReading reading;
};

}  // namespace qelm
