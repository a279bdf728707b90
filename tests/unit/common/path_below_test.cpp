/*
 * Checks path_below: it returns the rest of a path below a root, matching whole leading
 * components, so a shared string prefix is not enough and a trailing separator on the root is
 * ignored.
 */
#include "common/path_below.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qelm {
namespace {

TEST(PathBelow, ComparesWholeComponents) {
    struct Case {
        const char* name;
        const char* path;
        const char* root;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {"below", "/p/src/v.txt", "/p", "src/v.txt"},
        {"root_with_trailing_separator", "/p/v.txt", "/p/", "v.txt"},
        {"the_root_itself", "/p", "/p", ""},
        {"sibling_sharing_a_prefix", "/project2/v.txt", "/project", std::nullopt},
        {"above", "/p", "/p/src", std::nullopt},
        {"dot_dot_kept", "/p/a/../b.txt", "/p", "a/../b.txt"},
        {"relative", "docs/notes.txt", "docs", "notes.txt"},
    };
    for (const auto& c : cases) {
        auto rest = path_below(c.path, c.root);
        // The root itself gives an empty rest, and the rest keeps .. as written, without
        // normalising it.
        EXPECT_EQ(rest ? std::optional<std::string>(rest->string()) : std::nullopt, c.rest)
            << c.name;
    }
}

}  // namespace
}  // namespace qelm
