#include "init/propose.hpp"

#include <cctype>

#include "config/dotted_key.hpp"
#include "config/key_value.hpp"

namespace qelm {
namespace {

using Parts = std::vector<std::string>;

const ProjectFile* file_named(const std::vector<ProjectFile>& files, std::string_view path) {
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

// A manifest's own version and name: where each sits.
struct Manifest {
    const char* path;
    Parts version;
    Parts name;
};

const Manifest manifests[] = {
    {"pyproject.toml", {"project", "version"}, {"project", "name"}},
    {"pyproject.toml", {"tool", "poetry", "version"}, {"tool", "poetry", "name"}},
    {"Cargo.toml", {"package", "version"}, {"package", "name"}},
    {"package.json", {"version"}, {"name"}},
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

std::string toml_text(std::string_view text) { return basic_quoted(text); }

void add_keyed(std::vector<ProposedFile>& out, const std::string& src, const Parts& key) {
    out.push_back({src, dotted_key(key), std::nullopt});
}

// A lock file's entry for the project itself: "name = ..." then "version = ...".
void add_lock(const std::vector<ProjectFile>& files, const char* lock, const std::string& name,
              const std::string& version, std::vector<ProposedFile>& out) {
    const ProjectFile* file = file_named(files, lock);
    if (!file || name.empty()) return;
    std::string entry = "name = " + toml_text(name) + "\nversion = ";
    if (file->text.find(entry + toml_text(version) + "\n") == std::string::npos) return;
    out.push_back({lock, std::nullopt, entry + "\"{version}\""});
}

void add_package_lock(const std::vector<ProjectFile>& files, const std::string& version,
                      std::vector<ProposedFile>& out) {
    const ProjectFile* file = file_named(files, "package-lock.json");
    if (!file) return;
    for (const Parts& key : {Parts{"version"}, Parts{"packages", "", "version"}})
        if (value_at(*file, key) == version) add_keyed(out, file->path, key);
}

void add_plain(const std::vector<ProjectFile>& files, const std::string& version,
               std::vector<ProposedFile>& out) {
    for (const char* name : {"VERSION", "version.txt"}) {
        const ProjectFile* file = file_named(files, name);
        if (!file) continue;
        std::string_view text = file->text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.remove_suffix(1);
        if (text == version) out.push_back({name, std::nullopt, std::nullopt});
    }
}

// `__version__ = "..."` in a Python file.
void add_dunder_versions(const std::vector<ProjectFile>& files, const std::string& version,
                         std::vector<ProposedFile>& out) {
    for (const ProjectFile& file : files) {
        if (!file.path.ends_with(".py")) continue;
        for (const char* quote : {"\"", "'"}) {
            std::string line = std::string("__version__ = ") + quote + version + quote;
            if (file.text.find(line) == std::string::npos) continue;
            out.push_back({file.path, std::nullopt,
                           std::string("__version__ = ") + quote + "{version}" + quote});
            break;
        }
    }
}

}  // namespace

Result<Proposal> propose_config(const std::vector<ProjectFile>& files) {
    Proposal proposal;
    std::string crate;   // Cargo.toml's package name
    std::string python;  // pyproject.toml's project name
    std::vector<ProposedFile> keyed;
    for (const Manifest& manifest : manifests) {
        const ProjectFile* file = file_named(files, manifest.path);
        if (!file) continue;
        auto version = value_at(*file, manifest.version);
        if (!version || (!proposal.version.empty() && *version != proposal.version)) continue;
        if (proposal.version.empty()) {
            proposal.version = *version;
            proposal.version_source = manifest.path;
        }
        std::string_view path = manifest.path;
        std::string* name = path == "Cargo.toml"       ? &crate
                            : path == "pyproject.toml" ? &python
                                                       : nullptr;
        if (name && name->empty()) *name = value_at(*file, manifest.name).value_or("");
        add_keyed(keyed, manifest.path, manifest.version);
    }
    if (proposal.version.empty())
        return fail(
            "No version found: none of pyproject.toml, Cargo.toml and package.json states one");
    proposal.files.push_back({"qelm.toml", "current-version", std::nullopt});
    proposal.files.insert(proposal.files.end(), keyed.begin(), keyed.end());
    add_package_lock(files, proposal.version, proposal.files);
    add_lock(files, "Cargo.lock", crate, proposal.version, proposal.files);
    add_lock(files, "uv.lock", normalized_name(python), proposal.version, proposal.files);
    add_plain(files, proposal.version, proposal.files);
    add_dunder_versions(files, proposal.version, proposal.files);
    return proposal;
}

std::string proposal_toml(const Proposal& proposal) {
    std::string text = "# qelm's configuration: `qelm check` explains it.\n";
    text += "current-version = " + toml_text(proposal.version) + "\n";
    for (const ProposedFile& file : proposal.files) {
        text += "\n[[file]]\nsrc = " + toml_text(file.src) + "\n";
        if (file.key) text += "key = " + toml_text(*file.key) + "\n";
        if (file.search) text += "search = '''" + *file.search + "'''\n";
    }
    return text;
}

}  // namespace qelm
