// Small text helpers shared by the subjects. UTF-8 in, UTF-8 out.
#pragma once

#include <string>
#include <string_view>

namespace qelm {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view text);
// Replaces every ill-formed sequence by U+FFFD, one for each maximal subpart
// (E0 80 80 gives three, E4 B8 one).
std::string to_valid_utf8(std::string_view text);
// Full Unicode lower-casing in the root locale (U+0130 -> "i" + U+0307,
// final sigma). Input must be valid UTF-8; other bytes come back as U+FFFD.
std::string lower_unicode(std::string_view text);
// Removes Unicode white space (including line ends) from both ends.
std::string trim_unicode(std::string_view text);
// Replaces every occurrence of `from` (non-empty) by `to`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
// The same, appended to `out`.
void append_replaced(std::string& out, std::string_view text, std::string_view from,
                     std::string_view to);
// `text` as one word of a POSIX shell's command line: as it is when it holds
// only letters, digits and "_-./:@%+=,", else in single quotes (a quote
// inside as '\''), so a pasted command runs nothing else.
std::string shell_word(std::string_view text);

}  // namespace qelm
