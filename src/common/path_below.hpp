// A path shown relative to a directory it lies in.
#pragma once

#include <filesystem>
#include <optional>

namespace qelm {

// `path` without the leading components of `root`, compared component by
// component (a trailing separator of `root` does not count), or nothing when
// `path` does not begin with them. A path equal to `root` gives the empty path.
std::optional<std::filesystem::path> path_below(const std::filesystem::path& path,
                                                const std::filesystem::path& root);

}  // namespace qelm
