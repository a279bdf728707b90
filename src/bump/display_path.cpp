#include "bump/display_path.hpp"

#include "common/colour.hpp"
#include "common/path_below.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"

namespace qelm {
std::string display_path(const std::filesystem::path& path) {
    return display_path(path, find_project_root());
}

std::string display_path(const std::filesystem::path& path,
                         const std::optional<std::filesystem::path>& root) {
    std::filesystem::path shown = path;
    if (root)
        if (auto rest = path_below(path, *root)) shown = std::move(*rest);

    // Nothing in a file name may steer the terminal, nor pass for these colours.
    std::string parent = terminal_text(shown.parent_path().native());
    std::string name = terminal_text(shown.filename().native());
    if (!colour_wanted()) return parent.empty() ? name : parent + "/" + name;
    if (parent.empty()) return "\x1b[1;35m" + name + "\x1b[0m";
    return "\x1b[1;34m" + parent + "/\x1b[35m" + name + "\x1b[0m";
}

}  // namespace qelm
