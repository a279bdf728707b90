/*
 * Resolves real paths by canonicalizing each directory once, cached under the directory as given,
 * and then checking only the final name.
 */
#include "writer/real_path.hpp"

#include <sys/stat.h>

#include <system_error>

namespace qelm {
namespace {

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

}  // namespace

std::optional<std::filesystem::path> RealPaths::of(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    std::filesystem::path name = file.filename();
    // A bare name, or one ending in "." or "..", has no cacheable directory part and is resolved
    // whole.
    if (dir.empty() || name.empty() || name == "." || name == "..") return resolved(file);
    auto found = directories_.find(dir.native());
    if (found == directories_.end()) {
        auto real_dir = resolved(dir);
        if (!real_dir) return std::nullopt;
        found = directories_.emplace(dir.native(), std::move(*real_dir)).first;
    }
    std::filesystem::path real = found->second / name;
    struct stat st {};
    // A missing name gives none here, as canonical would.
    if (::lstat(real.c_str(), &st) != 0) return std::nullopt;
    // Only a final symbolic link needs full resolution; otherwise the real directory plus the name
    // is already real.
    if (S_ISLNK(st.st_mode)) return resolved(real);
    return real;
}

}  // namespace qelm
