// The string value at a key path of a TOML or JSON file, located in the
// file's text so that it can be rewritten in place, byte for byte. Pure: no
// I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

// How a file with a key anchor is read: JSON for a name ending in ".json",
// TOML for every other (Cargo.lock and uv.lock are TOML).
enum class DocumentFormat : std::uint8_t { toml, json };
DocumentFormat document_format(const std::filesystem::path& file);
std::string_view format_name(DocumentFormat format);  // "TOML", "JSON"

// Bytes [begin, end) of a one-line string value as written, between its
// quotes; escapes stay as written.
struct KeySpan {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const KeySpan&) const = default;
};

enum class KeyProblemKind : std::uint8_t {
    invalid_document,  // detail: "line 3, column 7: " and the reader's description
    missing,           // detail: empty, or "package holds a string" for a parent
    not_string,        // detail: "an integer", "a table", ...
    multi_line,        // a multi-line string
};

struct KeyProblem {
    KeyProblemKind kind = KeyProblemKind::missing;
    std::string detail;

    bool operator==(const KeyProblem&) const = default;
};

std::expected<KeySpan, KeyProblem> locate_key(std::string_view text, DocumentFormat format,
                                              const std::vector<std::string>& path);

}  // namespace qelm
