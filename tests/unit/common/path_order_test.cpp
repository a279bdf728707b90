// The quick path order agrees with std::filesystem::path's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path_order.hpp"

namespace qelm {
namespace {

TEST(PathLess, OrdersAsPathCompareDoes) {
    const std::vector<std::string> paths = {
        "", "/", "a", "/a", "a/b", "a-b", "a.b", "ab", "a/b/c", "/a/b", "/a-b", "/a/b-c",
        "/a/b/c", "/ab", "a//b", "a/", "/a/", "a/./b", "a/../b", "./a", "\xc3\xa9", "z",
        "/x/f1", "/x/f10", "/x/f1/g", "/x.y/f", "/x/y.f",
    };
    PathLess less;
    // Every ordered pair is checked, each path against itself included, so PathLess must also
    // leave equal paths unordered.
    for (const std::string& a : paths)
        for (const std::string& b : paths) {
            std::filesystem::path x(a), y(b);
            // Component order differs from byte order: /x/y.f sorts before /x.y/f because x
            // precedes x.y, even though / is a higher byte than the dot.
            EXPECT_EQ(less(x, y), x.compare(y) < 0) << '"' << a << "\" < \"" << b << '"';
        }
}

}  // namespace
}  // namespace qelm
