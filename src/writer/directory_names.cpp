/*
 * Reads every entry name of one directory with opendir and readdir, dropping the two dot entries,
 * in the order readdir yields them.
 */
#include "writer/directory_names.hpp"

#include <dirent.h>

#include <string_view>

namespace qelm {

std::optional<std::vector<std::string>> directory_names(const std::filesystem::path& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) return std::nullopt;
    std::vector<std::string> names;
    // A null from readdir ends the list, whether at the end or on a read error.
    while (const dirent* entry = ::readdir(stream)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(stream);
    return names;
}

}  // namespace qelm
