// Reading the configuration from TOML (version 1.1.0 of the language).
#include "config/read_toml.hpp"

#include "config/parse_toml.hpp"
#include "config/record_reader.hpp"

namespace qelm {
namespace {

// Adapts one TOML node to the View interface; TOML has no null, so is_null is always false and a
// read_key with null_is_absent never skips a value.
struct TomlView {
    const toml::node* node;

    bool is_null() const { return false; }
    bool is_table() const { return node->is_table(); }
    bool is_array() const { return node->is_array(); }
    const std::string* text() const {
        const auto* s = node->as_string();
        return s ? &s->get() : nullptr;
    }
    std::optional<bool> boolean() const {
        if (const auto* b = node->as_boolean()) return b->get();
        return std::nullopt;
    }
    // Negative integers, such as -1, give nothing, so a count is never wrapped round into a huge
    // unsigned value.
    std::optional<std::uint64_t> unsigned_integer() const {
        const auto* n = node->as_integer();
        if (!n || n->get() < 0) return std::nullopt;
        return static_cast<std::uint64_t>(n->get());
    }
    std::optional<TomlView> get(std::string_view key) const {
        // Assumes a table: callers check is_table first, as lookup, the record reader and
        // unknown_keys do.
        const toml::node* child = node->as_table()->get(key);
        if (!child) return std::nullopt;
        return TomlView{child};
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> list;
        for (const auto& [key, value] : *node->as_table()) list.emplace_back(key.str());
        return list;
    }
    std::vector<TomlView> elements() const {
        std::vector<TomlView> list;
        // Assumes an array, as get and keys assume a table.
        for (const toml::node& element : *node->as_array()) list.push_back(TomlView{&element});
        return list;
    }
};

}  // namespace

Result<Config> config_from_toml_text(std::string_view text) {
    auto table = parse_toml(text);
    if (!table) return fail(table.error());
    // For qelm.toml the whole document is the record, with no key path to follow.
    return record::to_config(TomlView{&*table});
}

SourceReading read_toml_source(std::string_view text, KeyPath config_keys) {
    auto table = parse_toml(text);
    if (!table) return {SourceState::invalid_document, table.error(), {}};
    return record::read_source(TomlView{&*table}, config_keys);
}

std::optional<Config> config_from_toml_manifest(std::string_view text, KeyPath config_keys,
                                                KeyPath version_keys) {
    auto table = parse_toml(text);
    if (!table) return std::nullopt;
    // A parse failure gives nothing, like a missing step or an unreadable record, so the caller
    // passes the source over.
    return record::from_manifest(TomlView{&*table}, config_keys, version_keys);
}

}  // namespace qelm
