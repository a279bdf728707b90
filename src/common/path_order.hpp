// Paths ordered as std::filesystem::path orders them (component by component),
// without splitting them into components: a bump of many files looks its
// files and directories up in ordered sets thousands of times.
#pragma once

#include <filesystem>
#include <string_view>

namespace qelm {

// Whether the path spelt `a` comes before the one spelt `b`.
bool path_less(std::string_view a, std::string_view b);

struct PathLess {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return path_less(a.native(), b.native());
    }
};

}  // namespace qelm
