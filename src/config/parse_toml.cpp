/*
 * Turns TOML text into a table through three gates, stopping at the first that fails: a nesting
 * bound checked on the raw text before the reader sees it, the TOML reader, then a strict check of
 * the table against its text.
 */
#include "config/parse_toml.hpp"

#include <exception>
#include <string>

#include "config/toml_depth.hpp"
#include "config/toml_strict.hpp"

namespace qelm {

Result<toml::table> parse_toml(std::string_view text) {
    if (!toml_depth_within(text)) return fail("nested too deeply");
    try {
        toml::table table = toml::parse(text);
        if (auto strict = check_toml_1_1(table, text); !strict) return fail(strict.error());
        return table;
    } catch (const toml::parse_error& e) {
        // The reported position is where the faulty source range begins.
        const toml::source_position& at = e.source().begin;
        return fail("line " + std::to_string(at.line) + ", column " + std::to_string(at.column) +
                    ": " + std::string(e.description()));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace qelm
