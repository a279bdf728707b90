#include "config/discovery.hpp"

#include <array>
#include <system_error>

namespace qelm {
namespace {

namespace fs = std::filesystem;

// Any kind of entry counts; links are followed, so a dangling link does not,
// and an entry that cannot be looked at (no permission) does not either.
bool entry_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The nearest directory, from the working directory up to the root, that
// holds an entry called `name`.
std::optional<fs::path> directory_holding(std::string_view name) {
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    if (ec || dir.empty()) return std::nullopt;
    for (;;) {
        if (entry_exists(dir / name)) return dir;
        fs::path parent = dir.parent_path();
        if (parent == dir || parent.empty()) return std::nullopt;
        dir = std::move(parent);
    }
}

}  // namespace

std::optional<fs::path> find_upward(std::string_view name) {
    auto dir = directory_holding(name);
    if (!dir) return std::nullopt;
    return *dir / name;
}

std::optional<fs::path> find_git_root() { return directory_holding(".git"); }

std::optional<RootLocation> locate_project_root() {
    if (auto root = find_git_root()) return RootLocation{std::move(*root), RootKind::git};
    constexpr std::array<std::string_view, 4> markers{"qelm.toml", "pyproject.toml", "package.json",
                                                      "Cargo.toml"};
    for (std::string_view name : markers)
        if (auto dir = directory_holding(name))
            return RootLocation{std::move(*dir), RootKind::config};
    return std::nullopt;
}

std::optional<fs::path> find_project_root() {
    auto root = locate_project_root();
    if (!root) return std::nullopt;
    return std::move(root->dir);
}

std::optional<fs::path> RootLocation::git_root() const {
    if (kind == RootKind::git) return dir;
    return std::nullopt;
}

}  // namespace qelm
