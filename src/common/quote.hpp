// The quoted debug form of a text, used where a title or a path is shown
// inside a message: enclosed in double quotes, with escapes for what cannot
// be shown as it is.
#pragma once

#include <string>
#include <string_view>

namespace qelm {

// `"` and `\` are escaped with a backslash; tab, carriage return and line feed
// become \t, \r, \n; other non-printable characters (controls, format
// characters, separators other than the space, private-use and unassigned
// code points) become \u{hex}, lower-case hex without leading zeros; bytes
// that are not part of valid UTF-8 become \xHH. Everything else stays as it is.
std::string debug_quote(std::string_view text);

}  // namespace qelm
