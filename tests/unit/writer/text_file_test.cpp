// Replacing a whole file: the last check before each rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/files.hpp"
#include "writer/text_file.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::entries;
using support::read_file;
using support::write_file;

// Edits made after the content was checked and flushed, just before the rename.
struct Edit {
    const char* name;
    void (*edit)(const fs::path&);
};

const Edit edits[] = {
    {"saved by an editor (a new file, same size)",
     [](const fs::path& f) {
         write_file(f.string() + ".new", "v 1.2.9\n");
         fs::rename(f.string() + ".new", f);
     }},
    {"written over, longer", [](const fs::path& f) { write_file(f, "v 1.2.3\nmore\n"); }},
    {"touched: same bytes, new time",
     [](const fs::path& f) {
         struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
         ::utimensat(AT_FDCWD, f.c_str(), times, 0);
     }},
};

TEST(Publish, AFileChangedAfterItsCheckIsNotReplaced) {
    for (const Edit& edit : edits) {
        support::TempDir dir;
        fs::path file = dir.write("f.txt", "v 1.2.3\n");
        auto pending = prepare_replacement(file, "v 1.2.4\n");
        ASSERT_TRUE(pending) << pending.error();
        ASSERT_TRUE(flush_pending({&*pending, 1}));
        edit.edit(file);
        std::string edited = read_file(file);
        auto done = publish(*pending);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(*done, Published::Changed) << edit.name;
        EXPECT_EQ(read_file(file), edited) << edit.name;
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f.txt"}) << edit.name;
    }
}

TEST(Publish, AnUntouchedFileIsReplaced) {
    support::TempDir dir;
    fs::path file = dir.write("f.txt", "v 1.2.3\n");
    auto pending = prepare_replacement(file, "v 1.2.4\n");
    ASSERT_TRUE(pending) << pending.error();
    ASSERT_TRUE(flush_pending({&*pending, 1}));
    auto done = publish(*pending);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, Published::Done);
    EXPECT_EQ(read_file(file), "v 1.2.4\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(pending->written().inode, st.st_ino);  // what the run wrote is known by its file
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f.txt"});
}

}  // namespace
}  // namespace qelm
