// The names of new contents between their link and their rename, and the
// sweep of such names left by a run killed outright.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "writer/directory_names.hpp"
#include "writer/new_name.hpp"
#include "write_run.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

TEST(NewName, SaysWhichFileItReplacesAndNoOneElseMakesIt) {
    std::string name = fs::path(new_name_for("/p/d/f.txt")).filename();
    EXPECT_EQ(fs::path(new_name_for("/p/d/f.txt")).parent_path(), "/p/d");
    EXPECT_TRUE(name.starts_with(".f.txt.qelm-new-")) << name;
    EXPECT_TRUE(is_new_name_of(name, "f.txt")) << name;
    EXPECT_NE(name, fs::path(new_name_for("/p/d/f.txt")).filename());  // fresh each time

    // A file name near the limit keeps its start; the name still fits.
    std::string long_name(250, 'n');
    std::string made = fs::path(new_name_for("/p/" + long_name)).filename();
    EXPECT_LE(made.size(), 255u);
    EXPECT_TRUE(is_new_name_of(made, long_name));
}

TEST(NewName, OnlyTheExactShapeForThatFileCounts) {
    struct Row {
        const char* entry;
        bool counts;
    };
    const Row rows[] = {
        {".f.txt.qelm-new-ab3xy9k2m4q1", true},
        {".f.txt.qelm-new-000000000000", true},
        {".g.txt.qelm-new-ab3xy9k2m4q1", false},   // another file's
        {".f.txt.qelm-new-AB3XY9K2M4Q1", false},   // capitals are never made
        {".f.txt.qelm-new-ab3xy9k2m4q", false},    // too short
        {".f.txt.qelm-new-ab3xy9k2m4q1x", false},  // too long
        {"f.txt.qelm-new-ab3xy9k2m4q1", false},    // no dot in front
        {".xf.txt.qelm-new-ab3xy9k2m4q1", false},
        {".f.txt.qelm-new-ab3xy9-2m4q1", false},
        {".qelm-a1b2c3", false},
        {".qelm-config", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(is_new_name_of(row.entry, "f.txt"), row.counts) << row.entry;
}

TEST(NewName, LeftoversAreRegularFilesOfTheShape) {
    support::TempDir dir;
    for (const char* name : {".f.txt.qelm-new-ab3xy9k2m4q1", ".g.txt.qelm-new-000000000000",
                             ".qelm-abcdef", "f.txt", ".f.txt.qelm-new-short"})
        dir.write(name, "x");
    dir.mkdir(".h.txt.qelm-new-dddddddddddd");
    fs::create_symlink("f.txt", dir / ".i.txt.qelm-new-zzzzzzzzzzzz");
    auto found = leftover_names(dir.path(), *directory_names(dir.path()));
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{".f.txt.qelm-new-ab3xy9k2m4q1",
                                     ".g.txt.qelm-new-000000000000"}));
    remove_leftovers_of(dir.path(), found, "f.txt");
    EXPECT_FALSE(fs::exists(dir / ".f.txt.qelm-new-ab3xy9k2m4q1"));
    EXPECT_TRUE(fs::exists(dir / ".g.txt.qelm-new-000000000000"));
}

// Names a run killed outright may leave beside f.txt go before it is
// written; every other name stays, the user's own files among them.
TEST(TemporaryNames, OnlyLeftoversOfTheFilesWrittenGo) {
    support::TempDir dir(support::Enter::yes);
    const std::vector<std::string> leftovers{".f.txt.qelm-new-ab3xy9k2m4q1",
                                             ".f.txt.qelm-new-000000000000"};
    const std::vector<std::string> kept{
        ".qelm-config", ".qelm-ignore", ".qelm-a1b2c3",        // a user's own
        ".g.txt.qelm-new-ab3xy9k2m4q1",                        // of a file not written
        ".f.txt.qelm-new-AB3XY9K2M4Q1", ".f.txt.qelm-new-ab3xy9k2m4q",  // not the shape
        ".f.txt.qelm-new-ab3xy9k2m4q1x", "f.txt.qelm-new-ab3xy9k2m4q1"};
    for (const std::string& name : leftovers) support::write_file(dir / "d" / name, "left");
    for (const std::string& name : kept) support::write_file(dir / "d" / name, "mine");
    fs::create_directory(dir / "d/.f.txt.qelm-new-dddddddddddd");
    fs::create_symlink("g.txt", dir / "d/.f.txt.qelm-new-zzzzzzzzzzzz");
    support::write_file(dir / "d/f.txt", "v 1.2.3\n");
    support::write_file(dir / "d/g.txt", "v 1.2.3\n");
    support::write_file(dir / "other/.f.txt.qelm-new-ab3xy9k2m4q1", "not written to");
    EXPECT_EQ(support::write_run({{"d/f.txt", "v 1.2.4\n"}}), "  Updated d/f.txt\nok");
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert(
        {".f.txt.qelm-new-dddddddddddd", ".f.txt.qelm-new-zzzzzzzzzzzz", "f.txt", "g.txt"});
    EXPECT_EQ(support::entries(dir / "d"), expected);
    EXPECT_EQ(support::entries(dir / "other"),
              std::set<std::string>{".f.txt.qelm-new-ab3xy9k2m4q1"});
}

}  // namespace
}  // namespace qelm
