// Real paths with each directory resolved once a run: the same answers as
// realpath, and the file's own name looked at afresh every time.
#include <gtest/gtest.h>

#include <string>

#include "support/files.hpp"
#include "writer/real_path.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

TEST(RealPaths, AnswerAsRealpathDoes) {
    support::TempDir dir;
    dir.write("real/f.txt", "x");
    dir.write("real/target.txt", "x");
    fs::create_directory_symlink("real", dir / "linked");
    fs::create_symlink("target.txt", dir / "real/link.txt");
    fs::create_symlink("../real/f.txt", dir / "real/up.txt");
    struct Row {
        const char* path;
        const char* real;  // relative to dir ("." itself); null: none
    };
    const Row rows[] = {
        {"real/f.txt", "real/f.txt"},
        {"linked/f.txt", "real/f.txt"},       // through a linked directory
        {"real/link.txt", "real/target.txt"},  // the file a link
        {"linked/link.txt", "real/target.txt"},
        {"real/up.txt", "real/f.txt"},
        {"real/../real/f.txt", "real/f.txt"},
        {"real/..", "."},  // a name of "..": resolved whole
        {"real/missing.txt", nullptr},
        {"missing/f.txt", nullptr},
    };
    RealPaths paths;
    for (int pass = 0; pass < 2; ++pass) {  // the second from what the first kept
        for (const Row& row : rows) {
            auto real = paths.of(dir / row.path);
            if (row.real) {
                ASSERT_TRUE(real) << row.path;
                EXPECT_EQ(*real, std::string(row.real) == "." ? dir.path() : dir / row.real)
                    << row.path;
            } else {
                EXPECT_FALSE(real) << row.path;
            }
        }
    }
}

// A file swapped for a link after its directory was resolved is followed
// to where the link now leads.
TEST(RealPaths, TheFileItselfIsLookedAtEveryTime) {
    support::TempDir dir;
    fs::path file = dir.write("d/f.txt", "x");
    dir.write("other.txt", "x");
    RealPaths paths;
    ASSERT_EQ(paths.of(file), file);
    fs::remove(file);
    fs::create_symlink("../other.txt", file);
    EXPECT_EQ(paths.of(file), dir / "other.txt");
}

}  // namespace
}  // namespace qelm
