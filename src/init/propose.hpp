// What `qelm init` proposes for a project without configuration: the version
// the project states, and the files that hold it, each anchored to the
// project's own entry and given the flavour its ecosystem accepts. Pure: the
// caller reads the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// A file of the project, by its path relative to the root, and its text.
struct ProjectFile {
    std::string path;
    std::string text;
};

// One proposed entry: a key path or a search text, or neither for a file that
// holds nothing but the version; and the flavour its ecosystem accepts.
struct ProposedFile {
    std::string src;
    std::optional<std::vector<std::string>> key;
    std::optional<std::string> search;
    FileKind kind = FileKind::any;

    bool operator==(const ProposedFile&) const = default;
};

// Whether the project lies in a git repository: git steps follow a bump only there.
enum class GitPlace : std::uint8_t { repository, outside };

struct Proposal {
    std::string version;
    std::string version_source;    // the file it was read from
    FileKind kind = FileKind::any; // the flavour of that file, and of qelm.toml's own entry
    std::vector<ProposedFile> files;
    GitPlace git = GitPlace::repository;
};

// The manifests tried for the version, in this order.
inline constexpr const char* version_manifests[] = {"pyproject.toml", "Cargo.toml",
                                                    "package.json"};
// Other files looked at for the version when present.
inline constexpr const char* version_holders[] = {"package-lock.json", "Cargo.lock", "uv.lock",
                                                  "VERSION", "version.txt", "setup.py"};

// The proposal for `files`, or why none can be made.
Result<Proposal> propose_config(const std::vector<ProjectFile>& files, GitPlace git);

}  // namespace qelm
