#include "bump/display_path.hpp"

#include <optional>

#include "common/path_below.hpp"
#include "common/text.hpp"
#include "config/discovery.hpp"

namespace qelm {
std::string display_path(const std::filesystem::path& path) {
    std::filesystem::path shown = path;
    if (auto root = find_project_root())
        if (auto rest = path_below(path, *root)) shown = std::move(*rest);

    std::string parent = to_valid_utf8(shown.parent_path().native());
    std::string name = to_valid_utf8(shown.filename().native());
    if (parent.empty()) return "\x1b[1;35m" + name + "\x1b[0m";
    return "\x1b[1;34m" + parent + "/\x1b[35m" + name + "\x1b[0m";
}

}  // namespace qelm
