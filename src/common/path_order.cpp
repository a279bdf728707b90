#include "common/path_order.hpp"

#include <algorithm>
#include <string_view>

namespace qelm {
namespace {

// No empty component: no separator doubled, none at the end but in "/".
bool plain(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') return false;
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && path[i - 1] == '/') return false;
    return true;
}

}  // namespace

bool path_less(std::string_view x, std::string_view y) {
    if (!plain(x) || !plain(y))
        return std::filesystem::path(x).compare(std::filesystem::path(y)) < 0;
    bool x_rooted = x.starts_with('/');
    if (x_rooted != y.starts_with('/')) return !x_rooted;  // a relative path first
    // Component by component is character by character with the separator
    // below every other character: a component that ends first is the less.
    auto [i, j] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    if (j == y.end()) return false;
    if (i == x.end() || *i == '/') return true;
    if (*j == '/') return false;
    return static_cast<unsigned char>(*i) < static_cast<unsigned char>(*j);
}

}  // namespace qelm
