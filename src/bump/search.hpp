// Anchored matches: a file entry's `search` text, with "{version}" standing
// for the file's form of the version, found in a file's text.
//
// In a search text a run of white space (space, tab, line feed, carriage
// return) matches any run of white space, including none; "{{" and "}}" are
// literal braces; every other character matches itself. White space at the
// very start or end of a search text therefore anchors nothing and is dropped.
// Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "change/lines.hpp"
#include "common/result.hpp"

namespace qelm {

enum class SearchPieceKind : std::uint8_t { text, space, version };

struct SearchPiece {
    SearchPieceKind kind = SearchPieceKind::text;
    std::string text;  // the literal characters of a `text` piece

    bool operator==(const SearchPiece&) const = default;
};

// A search text read once: literal runs and white-space runs around the one
// "{version}", never two runs of one kind side by side, no white space at
// either end.
struct SearchPattern {
    std::vector<SearchPiece> pieces;

    bool operator==(const SearchPattern&) const = default;
};

// Reads a search text. It must hold "{version}" exactly once and no brace
// outside "{version}", "{{" and "}}"; otherwise the reason, e.g.
// "it holds no {version}".
Result<SearchPattern> parse_search(std::string_view search);

// Where "{version}" falls in each occurrence of the pattern, with `version`
// (non-empty) in its place: offsets into `text`, ascending. Occurrences are
// found left to right without overlapping.
std::vector<std::size_t> find_search_offsets(std::string_view text, const SearchPattern& pattern,
                                             std::string_view version);

// A line holding the version of one or more occurrences, and that line with
// each of those versions (and only those) replaced.
struct SearchLine {
    LineMatch match;
    std::string new_line;

    bool operator==(const SearchLine&) const = default;
};

// The lines of `text` on which the pattern's occurrences put their version,
// in line order, each once. A version running past the end of its line (into
// a line terminator) edits no line and is passed over.
std::vector<SearchLine> find_search_lines(std::string_view text, const SearchPattern& pattern,
                                          std::string_view old_text, std::string_view new_text);

}  // namespace qelm
