// Text from outside (file names, configuration texts, outside programs'
// messages) made safe to print: nothing in it can move the cursor, change the
// window title, clear the screen or reorder what follows it.
#pragma once

#include <string>
#include <string_view>

namespace qelm {

// The bidirectional embedding, override and isolate characters
// (U+202A..U+202E, U+2066..U+2069).
bool is_bidi_control(char32_t c);
// C0 controls other than tab and line feed, DEL, C1 controls, and the
// bidirectional controls above: what a line of output never shows as it is.
bool is_unshowable(char32_t c);

// `text` with every unshowable character, and every ill-formed UTF-8
// sequence (one per maximal subpart), replaced by U+FFFD.
std::string terminal_text(std::string_view text);
// The same for a whole line that may hold qelm's own path colours (bold blue,
// magenta, bold magenta, reset): those four sequences are kept, every other
// escape character is replaced.
std::string terminal_line(std::string_view text);

}  // namespace qelm
