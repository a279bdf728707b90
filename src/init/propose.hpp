// What `qelm init` proposes for a project without configuration: the version
// its manifest states, and the files that hold it, each anchored to the
// project's own entry. Pure: the caller reads the files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace qelm {

// A file of the project, by its path relative to the root, and its text.
struct ProjectFile {
    std::string path;
    std::string text;
};

// One proposed entry: a key path (as a dotted key) or a search text, or
// neither for a file that holds nothing but the version.
struct ProposedFile {
    std::string src;
    std::optional<std::string> key;
    std::optional<std::string> search;

    bool operator==(const ProposedFile&) const = default;
};

struct Proposal {
    std::string version;
    std::string version_source;  // the manifest it was read from
    std::vector<ProposedFile> files;
};

// The manifests tried for the version, in this order.
inline constexpr const char* version_manifests[] = {"pyproject.toml", "Cargo.toml",
                                                    "package.json"};
// Other files looked at for the version when present.
inline constexpr const char* version_holders[] = {"package-lock.json", "Cargo.lock", "uv.lock",
                                                  "VERSION", "version.txt"};

// The proposal for `files`, or why none can be made.
Result<Proposal> propose_config(const std::vector<ProjectFile>& files);

// The proposal as the text of a qelm.toml that lists itself.
std::string proposal_toml(const Proposal& proposal);

}  // namespace qelm
