#include "config/toml_strict.hpp"

#include <vector>

namespace qelm {
namespace {

// Byte offset of a 1-based line and column (counted in characters).
std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& line_starts,
                      const toml::source_position& at) {
    if (at.line == 0 || at.line > line_starts.size()) return text.size();
    std::size_t i = line_starts[at.line - 1];
    for (auto column = at.column; column > 1 && i < text.size(); --column) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

bool written_in_hex(std::string_view text, std::size_t i) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X";
}

// Every float below `node`, in document order.
template <typename Visit>
void for_each_float(const toml::node& node, Visit& visit) {
    if (const auto* table = node.as_table()) {
        for (const auto& [key, child] : *table) for_each_float(child, visit);
    } else if (const auto* array = node.as_array()) {
        for (const toml::node& child : *array) for_each_float(child, visit);
    } else if (node.is_floating_point()) {
        visit(node);
    }
}

}  // namespace

Result<void> check_toml_1_1(const toml::table& table, std::string_view text) {
    std::vector<std::size_t> line_starts;
    bool hex_float = false;
    auto visit = [&](const toml::node& number) {
        if (line_starts.empty()) {
            line_starts.push_back(0);
            for (std::size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\n') line_starts.push_back(i + 1);
        }
        hex_float =
            hex_float || written_in_hex(text, offset_of(text, line_starts, number.source().begin));
    };
    for_each_float(table, visit);
    if (hex_float) return fail("hexadecimal floats are not TOML 1.1.0");
    return {};
}

}  // namespace qelm
