#include "bump/display_path.hpp"

#include <optional>

#include "common/text.hpp"
#include "config/discovery.hpp"

namespace qelm {
namespace {

// `path` without the leading components of `root`, or nothing when `path`
// does not begin with them. A trailing separator of `root` does not count.
std::optional<std::filesystem::path> strip_root(const std::filesystem::path& path,
                                                const std::filesystem::path& root) {
    auto part = path.begin();
    for (const auto& root_part : root) {
        if (root_part.empty()) continue;
        if (part == path.end() || *part != root_part) return std::nullopt;
        ++part;
    }
    std::filesystem::path rest;
    for (; part != path.end(); ++part) rest /= *part;
    return rest;
}

}  // namespace

std::string display_path(const std::filesystem::path& path) {
    std::filesystem::path shown = path;
    if (auto root = find_project_root())
        if (auto rest = strip_root(path, *root)) shown = std::move(*rest);

    std::string parent = to_valid_utf8(shown.parent_path().native());
    std::string name = to_valid_utf8(shown.filename().native());
    if (parent.empty()) return "\x1b[1;35m" + name + "\x1b[0m";
    return "\x1b[1;34m" + parent + "/\x1b[35m" + name + "\x1b[0m";
}

}  // namespace qelm
