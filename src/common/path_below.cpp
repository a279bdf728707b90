/*
 * Walks the components of `root` and `path` together and fails at the first mismatch. Whatever is
 * left of `path` is joined into the relative result.
 */
#include "common/path_below.hpp"

namespace qelm {

std::optional<std::filesystem::path> path_below(const std::filesystem::path& path,
                                                const std::filesystem::path& root) {
    auto part = path.begin();
    for (const auto& root_part : root) {
        // An empty component comes from a trailing separator.
        if (root_part.empty()) continue;
        if (part == path.end() || *part != root_part) return std::nullopt;
        ++part;
    }
    std::filesystem::path rest;
    for (; part != path.end(); ++part) rest /= *part;
    return rest;
}

}  // namespace qelm
