/*
 * Reads where a pyproject.toml says a Python project's version lives, under setuptools, hatch, pdm
 * or flit keys. Each place becomes a VersionPointer: a path relative to the project plus the name
 * assigned in it, or an empty name for a file holding only the version. Every candidate path must
 * pass inside_project first. python_assignment then finds a simple quoted assignment in a module's
 * text, returning its value and a search pattern for rewriting it.
 */
#include "init/version_pointer.hpp"

#include <optional>

#include "change/lines.hpp"
#include "config/key_value.hpp"

namespace qelm {
namespace {

using Parts = std::vector<std::string>;

std::optional<std::string> toml_string(std::string_view text, const Parts& path) {
    auto span = locate_key(text, DocumentFormat::toml, path);
    if (!span) return std::nullopt;
    return std::string(text.substr(span->begin, span->end - span->begin));
}

bool inside_project(std::string_view path) {
    // "../x.py" and "a/../b.py" are refused, "a/b.py" kept: absolute paths and any ".." segment
    // cannot leave the project root.
    if (path.empty() || path.starts_with('/')) return false;
    std::size_t begin = 0;
    // Looping while begin <= size also checks the last segment, even an empty one after a trailing
    // slash; after the last segment begin is size + 1.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}

void add(std::vector<VersionPointer>& out, std::string path, std::string name) {
    if (inside_project(path)) out.push_back({std::move(path), std::move(name)});
}

// The module "a.b" in a src layout and a flat one, as a package or a file.
void add_module(std::vector<VersionPointer>& out, std::string module, const std::string& name) {
    for (char& c : module)
        if (c == '.') c = '/';
    // The src layout comes first: a.b gives src/a/b/__init__.py, src/a/b.py, a/b/__init__.py and
    // a/b.py.
    for (const char* base : {"src/", ""}) {
        add(out, base + module + "/__init__.py", name);
        add(out, base + module + ".py", name);
    }
}

// flit reads `__version__` from the module named after the project.
void add_flit(std::string_view pyproject, std::vector<VersionPointer>& out) {
    auto backend = toml_string(pyproject, {"build-system", "build-backend"});
    if (!backend || !backend->starts_with("flit")) return;
    auto module = toml_string(pyproject, {"tool", "flit", "module", "name"});
    if (!module) module = toml_string(pyproject, {"project", "name"});
    if (!module) return;
    // A project named my-pkg is looked for as the module my_pkg.
    for (char& c : *module)
        if (c == '-') c = '_';
    add_module(out, *module, "__version__");
}

}  // namespace

std::vector<VersionPointer> version_pointers(std::string_view pyproject) {
    std::vector<VersionPointer> out;
    if (auto attr = toml_string(pyproject, {"tool", "setuptools", "dynamic", "version", "attr"})) {
        // The last dot splits module from attribute: pkg.about.__version__ gives the module
        // pkg.about and the name __version__; an attr without a dot adds nothing.
        std::size_t dot = attr->rfind('.');
        if (dot != std::string::npos) add_module(out, attr->substr(0, dot), attr->substr(dot + 1));
    }
    if (auto file = toml_string(pyproject, {"tool", "setuptools", "dynamic", "version", "file"}))
        add(out, *file, "");
    if (auto path = toml_string(pyproject, {"tool", "hatch", "version", "path"})) {
        add(out, *path, "__version__");
        // Both names are tried for the one hatch path, so either assignment is found.
        add(out, *path, "VERSION");
    }
    // An absent source compares unequal to "file", so no pdm pointer is added then.
    if (toml_string(pyproject, {"tool", "pdm", "version", "source"}) == "file")
        if (auto path = toml_string(pyproject, {"tool", "pdm", "version", "path"}))
            add(out, *path, "__version__");
    add_flit(pyproject, out);
    return out;
}

std::optional<Assignment> python_assignment(std::string_view source, std::string_view name) {
    for (std::string_view line : split_lines(source)) {
        if (!line.starts_with(name)) continue;
        std::size_t i = name.size();
        // The name must end at a space, "=" or ":", so __version__ does not match
        // __version_info__; the colon admits an annotated assignment.
        if (i < line.size() && line[i] != ' ' && line[i] != '=' && line[i] != ':') continue;
        std::size_t equals = line.find('=', i);
        if (equals == std::string_view::npos) continue;
        // Only spaces may stand between "=" and the opening quote.
        std::size_t quote = line.find_first_not_of(' ', equals + 1);
        if (quote == std::string_view::npos || (line[quote] != '"' && line[quote] != '\''))
            continue;
        std::size_t close = line.find(line[quote], quote + 1);
        if (close == std::string_view::npos) continue;
        std::string_view value = line.substr(quote + 1, close - quote - 1);
        // An empty value or one with a backslash is skipped, leaving later lines a chance to
        // match.
        if (value.empty() || value.find('\\') != std::string_view::npos) continue;
        // The search is the line up to the opening quote, then {version} and the same quote:
        // __version__ = "1.2" gives 1.2 and __version__ = "{version}".
        return Assignment{std::string(value), std::string(line.substr(0, quote + 1)) +
                                                  "{version}" + line[quote]};
    }
    return std::nullopt;
}

}  // namespace qelm
