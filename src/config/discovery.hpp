// Where the configuration sources and the project root are found, walking
// upward from the current working directory. Nothing is cached; every call
// walks again. Loading the configuration itself is config/load.hpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qelm {

// The nearest existing `name` in the working directory or above it.
std::optional<std::filesystem::path> find_upward(std::string_view name);
// The nearest directory holding `.git` (a directory or a file).
std::optional<std::filesystem::path> find_git_root();
// The git root, else the directory of the nearest qelm.toml, else of the
// nearest pyproject.toml, package.json or Cargo.toml, tried in that order.
std::optional<std::filesystem::path> find_project_root();

// Whether the project root is the git root, or the directory of a
// configuration file with no git root above it.
enum class RootKind { git, config };

struct RootLocation {
    std::filesystem::path dir;
    RootKind kind = RootKind::git;

    // The git root when the project root is one: nothing would be found above.
    std::optional<std::filesystem::path> git_root() const;
};

// find_project_root with what it found.
std::optional<RootLocation> locate_project_root();

}  // namespace qelm
