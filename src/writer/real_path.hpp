// Real paths of the files a run writes, with each directory resolved once a
// run rather than once a file.
#pragma once

#include <filesystem>
#include <string>
#include <optional>
#include <unordered_map>

namespace qelm {

class RealPaths {
public:
    // The path of `file` with every symbolic link and "." or ".." resolved,
    // as realpath gives it; none where that fails (a missing file, a loop).
    // Only the file's own name is looked at afresh each time.
    std::optional<std::filesystem::path> of(const std::filesystem::path& file);

private:
    std::unordered_map<std::string, std::filesystem::path> directories_;  // as given -> real
};

}  // namespace qelm
