// Loading the configuration from the first usable source, in precedence order.
#include "config/load.hpp"

#include <new>
#include <string>

#include "common/file_read.hpp"
#include "config/discovery.hpp"
#include "config/read_json.hpp"
#include "config/read_toml.hpp"

namespace qelm {
namespace {

std::optional<Config> from_qelm_toml(const std::string& text) {
    auto config = config_from_toml_text(text);
    if (!config) return std::nullopt;
    return std::move(*config);
}

std::optional<Config> from_pyproject(const std::string& text) {
    return config_from_toml_manifest(text, {"tool", "qelm"}, {"project", "version"});
}

std::optional<Config> from_package_json(const std::string& text) {
    return config_from_json_manifest(text, {"qelm"}, {"version"});
}

std::optional<Config> from_cargo_toml(const std::string& text) {
    return config_from_toml_manifest(text, {"package", "metadata", "qelm"}, {"package", "version"});
}

struct Source {
    std::string_view name;
    std::optional<Config> (*read)(const std::string& text);
};

constexpr Source sources[] = {
    {"qelm.toml", from_qelm_toml},
    {"pyproject.toml", from_pyproject},
    {"package.json", from_package_json},
    {"Cargo.toml", from_cargo_toml},
};

// The configuration in the nearest file called `source.name`, when that file
// can be read as UTF-8 and holds a usable record. A source too large to hold
// in memory is passed over like any other that cannot be read.
std::optional<LoadedConfig> load_from(const Source& source) {
    try {
        auto path = find_upward(source.name);
        if (!path) return std::nullopt;
        auto text = read_text_file(*path);
        if (!text) return std::nullopt;
        auto config = source.read(*text);
        if (!config) return std::nullopt;
        return LoadedConfig{std::move(*config), std::move(*path)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<LoadedConfig> load_configuration_with_source() {
    for (const Source& source : sources)
        if (auto loaded = load_from(source)) return loaded;
    return std::nullopt;
}

std::optional<Config> load_configuration() {
    auto loaded = load_configuration_with_source();
    if (!loaded) return std::nullopt;
    return std::move(loaded->config);
}

}  // namespace qelm
