// Loading the configuration from the first usable source, in precedence order.
#include "config/load.hpp"

#include <new>
#include <string>

#include "common/file_read.hpp"
#include "common/os_error.hpp"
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

SourceReading explain_qelm_toml(const std::string& text) { return read_toml_source(text, {}); }
SourceReading explain_pyproject(const std::string& text) {
    return read_toml_source(text, {"tool", "qelm"});
}
SourceReading explain_package_json(const std::string& text) {
    return read_json_source(text, {"qelm"});
}
SourceReading explain_cargo_toml(const std::string& text) {
    return read_toml_source(text, {"package", "metadata", "qelm"});
}

struct Source {
    std::string_view name;
    std::optional<Config> (*read)(const std::string& text);
    SourceReading (*explain)(const std::string& text);
    std::string_view table;  // where the record sits, for explanations
};

constexpr Source sources[] = {
    {"qelm.toml", from_qelm_toml, explain_qelm_toml, "the whole file"},
    {"pyproject.toml", from_pyproject, explain_pyproject, "[tool.qelm]"},
    {"package.json", from_package_json, explain_package_json, "\"qelm\""},
    {"Cargo.toml", from_cargo_toml, explain_cargo_toml, "[package.metadata.qelm]"},
};

SourceReport explain(const Source& source) {
    SourceReport report{std::string(source.name), std::string(source.table), {}, {}};
    try {
        report.path = find_upward(source.name);
        if (!report.path) return report;
        auto text = read_text_file(*report.path);
        if (!text) {
            report.reading = {SourceState::unreadable, text.error(), {}};
            return report;
        }
        report.reading = source.explain(*text);
    } catch (const std::bad_alloc&) {
        report.reading = {SourceState::unreadable, "Cannot allocate memory", {}};
    }
    return report;
}

// Whether a read failed because too many files are open: a limit of this
// run, not a fault of the source, so it is said rather than passed over.
bool too_many_open_files(const std::string& error) {
    return error == os_error_text(EMFILE) || error == os_error_text(ENFILE);
}

// The configuration in the nearest file called `source.name`, when that file
// can be read as UTF-8 and holds a usable record. A source too large to hold
// in memory is passed over like any other that cannot be read.
Result<std::optional<LoadedConfig>> load_from(const Source& source) {
    try {
        auto path = find_upward(source.name);
        if (!path) return std::nullopt;
        auto text = read_text_file(*path);
        if (!text && too_many_open_files(text.error()))
            return fail("Failed to read " + path->string() + ": " + text.error());
        if (!text) return std::nullopt;
        auto config = source.read(*text);
        if (!config) return std::nullopt;
        return LoadedConfig{std::move(*config), std::move(*path)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

Result<std::optional<LoadedConfig>> load_configuration_with_source() {
    for (const Source& source : sources)
        if (auto loaded = load_from(source); !loaded || *loaded) return loaded;
    return std::nullopt;
}

std::vector<SourceReport> explain_sources() {
    std::vector<SourceReport> reports;
    bool used = false;
    for (const Source& source : sources) {
        reports.push_back(explain(source));
        SourceReading& reading = reports.back().reading;
        if (reading.state == SourceState::used && used) reading.state = SourceState::shadowed;
        used = used || reading.state == SourceState::used;
    }
    return reports;
}

Result<std::optional<Config>> load_configuration() {
    auto loaded = load_configuration_with_source();
    if (!loaded) return fail(std::move(loaded.error()));
    if (!*loaded) return std::nullopt;
    return std::move((*loaded)->config);
}

}  // namespace qelm
