/*
 * Fails when any float is written in hexadecimal. It walks every float in the parsed table and
 * looks at the text where each one begins. Line starts are computed only when the first float is
 * met, so a document without floats is never indexed.
 */
#include "config/toml_strict.hpp"

#include <vector>

#include "config/toml_position.hpp"

namespace qelm {
namespace {

bool written_in_hex(std::string_view text, std::size_t i) {
    // One sign may come before the prefix, so "-0x1p2" also counts as hexadecimal.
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
    std::vector<std::size_t> starts;
    bool hex_float = false;
    auto visit = [&](const toml::node& number) {
        if (starts.empty()) starts = line_starts(text);
        // After the first hexadecimal float is found, the || skips any further offset lookups,
        // though the walk still visits the remaining floats.
        hex_float =
            hex_float || written_in_hex(text, offset_of(text, starts, number.source().begin));
    };
    for_each_float(table, visit);
    if (hex_float) return fail("hexadecimal floats are not TOML 1.1.0");
    return {};
}

}  // namespace qelm
