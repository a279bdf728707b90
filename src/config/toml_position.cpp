/*
 * Turns the reader's 1-based line and character column into a byte offset: line starts are indexed
 * once, then characters are stepped over as UTF-8.
 */
#include "config/toml_position.hpp"

namespace qelm {

std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts,
                      const toml::source_position& at) {
    if (at.line == 0 || at.line > starts.size()) return text.size();
    std::size_t i = starts[at.line - 1];
    // Each step passes one lead byte and any continuation bytes (10xxxxxx), so in "é=1" column 2
    // lands on '=' at byte 2.
    for (auto column = at.column; column > 1 && i < text.size(); --column) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace qelm
