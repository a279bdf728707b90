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
// qelm's own path colours, as a path shown in a message holds them: not the
// escape sequences themselves but marks that stand for them, so that a text
// from outside that holds the same sequences (a configured version, a file
// name) cannot pass for them. A mark is a NUL byte, which no path or argument
// holds, then the byte C0, which no UTF-8 text (configuration texts among
// them) holds, then a digit; outside programs' messages are made safe with
// `terminal_text` before they join a message.
enum class PathColour : char {
    parent = '1',     // bold blue: the parent and its "/"
    name = '2',       // magenta, after a parent
    lone_name = '3',  // bold magenta: a name without a parent
    reset = '4',
};
std::string colour_mark(PathColour colour);

// The same for a whole line that may hold qelm's own path colours: each mark
// becomes its escape sequence (bold blue, magenta, bold magenta, reset), and
// every escape character in the text itself is replaced.
std::string terminal_line(std::string_view text);
// `text` with the marks of qelm's own path colours taken out.
std::string without_colours(std::string_view text);

}  // namespace qelm
