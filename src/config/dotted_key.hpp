// A key path written as one text, the way TOML writes a dotted key:
// "package.version", 'packages."".version'. Each part is bare (ASCII letters,
// digits, "-" and "_") or quoted: "..." with the escapes \" \\ \b \t \n \f \r
// \uXXXX \UXXXXXXXX, or '...' taken as it is. White space may stand around
// each dot. Pure: no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qelm {

// The parts of a dotted key, or why it is not one.
Result<std::vector<std::string>> parse_dotted_key(std::string_view text);

// The parts written as a dotted key that reads back as the same parts: bare
// where a part allows it, else in double quotes.
std::string dotted_key(const std::vector<std::string>& parts);

// `text` as a TOML basic string: in double quotes, with \" and \\ and a
// \uXXXX for each control character.
std::string basic_quoted(std::string_view text);

}  // namespace qelm
