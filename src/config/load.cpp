#include "config/load.hpp"

#include <string>

#include "common/file_read.hpp"
#include "config/discovery.hpp"
#include "config/read_json.hpp"
#include "config/read_toml.hpp"

namespace qelm {
namespace {

// The text of the nearest file called `name`, when it can be read as UTF-8.
std::optional<std::string> nearest_text(std::string_view name) {
    auto path = find_upward(name);
    if (!path) return std::nullopt;
    auto text = read_text_file(*path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<Config> from_qelm_toml() {
    auto text = nearest_text("qelm.toml");
    if (!text) return std::nullopt;
    auto config = config_from_toml_text(*text);
    if (!config) return std::nullopt;
    return std::move(*config);
}

std::optional<Config> from_pyproject() {
    auto text = nearest_text("pyproject.toml");
    if (!text) return std::nullopt;
    return config_from_toml_manifest(*text, {"tool", "qelm"}, {"project", "version"});
}

std::optional<Config> from_package_json() {
    auto text = nearest_text("package.json");
    if (!text) return std::nullopt;
    return config_from_json_manifest(*text, {"qelm"}, {"version"});
}

std::optional<Config> from_cargo_toml() {
    auto text = nearest_text("Cargo.toml");
    if (!text) return std::nullopt;
    return config_from_toml_manifest(*text, {"package", "metadata", "qelm"},
                                     {"package", "version"});
}

}  // namespace

std::optional<Config> load_configuration() {
    for (auto source : {from_qelm_toml, from_pyproject, from_package_json, from_cargo_toml})
        if (auto config = source()) return config;
    return std::nullopt;
}

}  // namespace qelm
