#include "bump/display_path.hpp"

#include "common/colour.hpp"
#include "common/path_below.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"

namespace qelm {
namespace {

// The parent and the name of `path`. The name is its last component with the
// "/" written after it, if any: "f.txt/" names f.txt, as the directory it
// does not make it.
struct PathParts {
    std::string parent;
    std::string name;
};

PathParts parts_of(const std::filesystem::path& path) {
    const std::string& text = path.native();
    std::size_t last = text.find_last_not_of('/');
    if (last == std::string::npos || last + 1 == text.size())
        return {path.parent_path().native(), path.filename().native()};
    std::filesystem::path named = text.substr(0, last + 1);
    return {named.parent_path().native(), named.filename().native() + text.substr(last + 1)};
}

}  // namespace

std::string display_path(const std::filesystem::path& path) {
    return display_path(path, find_project_root());
}

std::string display_path(const std::filesystem::path& path,
                         const std::optional<std::filesystem::path>& root) {
    std::filesystem::path shown = path;
    if (root)
        if (auto rest = path_below(path, *root)) shown = std::move(*rest);

    // Nothing in a file name may steer the terminal, nor pass for these colours.
    PathParts parts = parts_of(shown);
    std::string parent = terminal_text(parts.parent);
    std::string name = terminal_text(parts.name);
    if (!colour_wanted()) return parent.empty() ? name : parent + "/" + name;
    if (parent.empty())
        return colour_mark(PathColour::lone_name) + name + colour_mark(PathColour::reset);
    return colour_mark(PathColour::parent) + parent + "/" + colour_mark(PathColour::name) + name +
           colour_mark(PathColour::reset);
}

}  // namespace qelm
