#include "init/propose.hpp"

#include <algorithm>
#include <cctype>

#include "config/dotted_key.hpp"
#include "config/key_value.hpp"
#include "init/lock_entries.hpp"
#include "init/version_pointer.hpp"

namespace qelm {
namespace {

using Parts = std::vector<std::string>;
using Files = std::vector<ProjectFile>;

const ProjectFile* file_named(const Files& files, std::string_view path) {
    for (const ProjectFile& file : files)
        if (file.path == path) return &file;
    return nullptr;
}

// The string at `path` in `file`, as written, when there is one.
std::optional<std::string> value_at(const ProjectFile& file, const Parts& path) {
    auto span = locate_key(file.text, document_format(file.path), path);
    if (!span) return std::nullopt;
    return file.text.substr(span->begin, span->end - span->begin);
}

// A manifest's own version and name: where each sits, and the flavour its
// ecosystem accepts.
struct Manifest {
    const char* path;
    Parts version;
    Parts name;
    FileKind kind;
};

const Manifest manifests[] = {
    {"pyproject.toml", {"project", "version"}, {"project", "name"}, FileKind::python},
    {"pyproject.toml", {"tool", "poetry", "version"}, {"tool", "poetry", "name"}, FileKind::python},
    {"Cargo.toml", {"package", "version"}, {"package", "name"}, FileKind::semver},
    {"Cargo.toml", {"workspace", "package", "version"}, {}, FileKind::semver},
    {"package.json", {"version"}, {"name"}, FileKind::semver},
};

// Python package names as lock files write them: lower case, each run of
// "-", "_" and "." one "-".
std::string normalized_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        bool separator = c == '-' || c == '_' || c == '.';
        if (separator && !out.empty() && out.back() == '-') continue;
        out += separator ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A file's whole text without the line break and blanks after it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// A text that can be a version: a digit first, no white space.
bool looks_like_version(std::string_view text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
    return text.find_first_of(" \t\r\n") == std::string_view::npos;
}

// The flavour of a project whose version stands in a file of no ecosystem.
FileKind project_kind(const Files& files) {
    if (file_named(files, "pyproject.toml") || file_named(files, "setup.py"))
        return FileKind::python;
    if (file_named(files, "Cargo.toml") || file_named(files, "package.json"))
        return FileKind::semver;
    return FileKind::any;
}

// The version modules a Python project may keep: those pyproject.toml points
// at, then `__version__` in every module read.
std::vector<VersionPointer> python_pointers(const Files& files) {
    std::vector<VersionPointer> pointers;
    if (const ProjectFile* pyproject = file_named(files, "pyproject.toml"))
        pointers = version_pointers(pyproject->text);
    for (const ProjectFile& file : files)
        if (file.path.ends_with(".py") && file.path != "setup.py")
            pointers.push_back({file.path, "__version__"});
    return pointers;
}

// The version a pointed-at file holds, and how to find it there.
std::optional<Assignment> pointed_version(const Files& files, const VersionPointer& pointer) {
    const ProjectFile* file = file_named(files, pointer.path);
    if (!file) return std::nullopt;
    if (pointer.name.empty()) return Assignment{std::string(trimmed(file->text)), ""};
    return python_assignment(file->text, pointer.name);
}

// Where the version is stated: a manifest's key, else a version module or file.
Result<void> find_version(const Files& files, Proposal& proposal) {
    for (const Manifest& manifest : manifests) {
        const ProjectFile* file = file_named(files, manifest.path);
        if (!file) continue;
        if (auto version = value_at(*file, manifest.version)) {
            proposal = {*version, manifest.path, manifest.kind, {}, proposal.git};
            return {};
        }
    }
    for (const VersionPointer& pointer : python_pointers(files)) {
        auto found = pointed_version(files, pointer);
        if (!found || !looks_like_version(found->value)) continue;
        proposal = {found->value, pointer.path, FileKind::python, {}, proposal.git};
        return {};
    }
    for (const char* name : {"VERSION", "version.txt"}) {
        const ProjectFile* file = file_named(files, name);
        if (!file || !looks_like_version(trimmed(file->text))) continue;
        proposal = {std::string(trimmed(file->text)), name, project_kind(files), {}, proposal.git};
        return {};
    }
    return fail(
        "No version found: none of pyproject.toml, Cargo.toml, package.json, a Python module's "
        "__version__, VERSION and version.txt states one");
}

void add_manifests(const Files& files, Proposal& proposal) {
    for (const Manifest& manifest : manifests) {
        const ProjectFile* file = file_named(files, manifest.path);
        if (file && value_at(*file, manifest.version) == proposal.version)
            proposal.files.push_back({manifest.path, manifest.version, {}, manifest.kind});
    }
}

void add_package_lock(const Files& files, Proposal& proposal) {
    const ProjectFile* file = file_named(files, "package-lock.json");
    if (!file) return;
    for (const Parts& key : {Parts{"version"}, Parts{"packages", "", "version"}})
        if (value_at(*file, key) == proposal.version)
            proposal.files.push_back({file->path, key, {}, FileKind::semver});
}

// A lock file's entry for `name`: "name = ..." then "version = ...".
void add_lock_entry(const ProjectFile& lock, const std::string& name, FileKind kind,
                    Proposal& proposal) {
    std::string entry = "name = " + basic_quoted(name) + "\nversion = ";
    if (lock.text.find(entry + basic_quoted(proposal.version) + "\n") == std::string::npos) return;
    proposal.files.push_back({lock.path, {}, entry + "\"{version}\"", kind});
}

// The crate itself; in a workspace, every member at the version (the lock's
// entries without a source).
std::vector<std::string> cargo_packages(const ProjectFile& manifest, const ProjectFile& lock,
                                        const std::string& version) {
    std::vector<std::string> names;
    if (value_at(manifest, {"workspace", "package", "version"}) == version) {
        for (const LockEntry& entry : lock_entries(lock.text))
            if (entry.version == version && !entry.has_source) names.push_back(entry.name);
    } else if (value_at(manifest, {"package", "version"}) == version) {
        if (auto name = value_at(manifest, {"package", "name"}); name && !name->empty())
            names.push_back(*name);
    }
    return names;
}

// The workspace's dependencies on its members, then their entries in Cargo.lock.
void add_cargo(const Files& files, Proposal& proposal) {
    const ProjectFile* manifest = file_named(files, "Cargo.toml");
    const ProjectFile* lock = file_named(files, "Cargo.lock");
    if (!manifest || !lock) return;
    std::vector<std::string> names = cargo_packages(*manifest, *lock, proposal.version);
    for (const std::string& name : names) {
        Parts key{"workspace", "dependencies", name, "version"};
        if (value_at(*manifest, key) == proposal.version)
            proposal.files.push_back({manifest->path, key, {}, FileKind::semver});
    }
    for (const std::string& name : names) add_lock_entry(*lock, name, FileKind::semver, proposal);
}

void add_uv_lock(const Files& files, Proposal& proposal) {
    const ProjectFile* pyproject = file_named(files, "pyproject.toml");
    const ProjectFile* lock = file_named(files, "uv.lock");
    if (!pyproject || !lock) return;
    auto name = value_at(*pyproject, {"project", "name"});
    if (name && !name->empty())
        add_lock_entry(*lock, normalized_name(*name), FileKind::python, proposal);
}

void add_plain(const Files& files, Proposal& proposal) {
    for (const char* name : {"VERSION", "version.txt"}) {
        const ProjectFile* file = file_named(files, name);
        if (file && trimmed(file->text) == proposal.version)
            proposal.files.push_back({name, {}, {}, proposal.kind});
    }
}

// The version modules holding the version, each once.
void add_python_modules(const Files& files, Proposal& proposal) {
    for (const VersionPointer& pointer : python_pointers(files)) {
        if (pointer.name.empty()) continue;
        auto found = pointed_version(files, pointer);
        if (!found || found->value != proposal.version) continue;
        bool listed = std::any_of(proposal.files.begin(), proposal.files.end(),
                                  [&](const ProposedFile& f) { return f.src == pointer.path; });
        if (!listed) proposal.files.push_back({pointer.path, {}, found->search, FileKind::python});
    }
}

}  // namespace

Result<Proposal> propose_config(const std::vector<ProjectFile>& files, GitPlace git) {
    Proposal proposal;
    proposal.git = git;
    if (auto found = find_version(files, proposal); !found) return fail(found.error());
    proposal.files.push_back({"qelm.toml", Parts{"current-version"}, {}, proposal.kind});
    add_manifests(files, proposal);
    add_package_lock(files, proposal);
    add_cargo(files, proposal);
    add_uv_lock(files, proposal);
    add_plain(files, proposal);
    add_python_modules(files, proposal);
    return proposal;
}

}  // namespace qelm
