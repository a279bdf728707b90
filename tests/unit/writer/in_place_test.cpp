// The in-place rewrite: neither size nor bytes change before the old content
// is kept whole under a name the next run finds, and any such copy left by
// an interrupted rewrite refuses its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/files.hpp"
#include "support/namespaces.hpp"
#include "support/process.hpp"
#include "writer/in_place.hpp"
#include "writer/text_file.hpp"
#include "writer/write_batch.hpp"
#include "write_run.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::entries;
using support::read_file;
using support::write_file;

// No descriptor is left once the file to rewrite is open: the copy of its
// old content cannot be made.
void one_descriptor_left() {
    int lowest = ::dup(0);
    ::close(lowest);
    struct rlimit limit {
        static_cast<rlim_t>(lowest) + 1, static_cast<rlim_t>(lowest) + 1
    };
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(InPlace, NothingChangesBeforeTheOldContentIsKept) {
    support::TempDir dir;
    fs::path file = dir.write("f.txt", "v 1.2.3\nend\n");
    fs::create_hard_link(file, dir / "twin.txt");
    std::string outcome = support::in_child(one_descriptor_left, [&] {
        auto done = rewrite_in_place(file, "v 1.2.4 and a longer line\nend\n");
        return done ? std::string("ok") : done.error();
    });
    EXPECT_EQ(outcome, "Too many open files");
    EXPECT_EQ(read_file(file), "v 1.2.3\nend\n");  // no byte added, not even a NUL
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "twin.txt"}));
}

TEST(InPlace, TheSizeLimitFailsFirst) {
    support::TempDir dir;
    std::string old = std::string(600, 'x') + "\n";
    fs::path file = dir.write("f.txt", old);
    fs::create_hard_link(file, dir / "twin.txt");
    std::string outcome = support::in_child(support::limit_file_size, [&] {
        auto done = rewrite_in_place(file, std::string(2000, 'y'));
        return done ? std::string("ok") : done.error();
    });
    EXPECT_EQ(outcome, "File too large");
    EXPECT_EQ(read_file(file), old);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "twin.txt"}));
}

// The file alone, or as a run of many files prepares it after another file
// of the same directory: with the directories listed once.
enum class Through { alone, batch };

Result<PendingFile> prepare(const fs::path& file, std::string_view text, Through through) {
    if (through == Through::alone) return prepare_replacement(file, text);
    WriteBatch batch;
    (void)batch.surroundings_of(file.parent_path() / "first.txt");
    auto real = batch.real_path_of(file);
    if (!real) return fail("no real path");
    return prepare_resolved_replacement(
        *real, [text](ContentSink& sink) { sink.put(text); }, batch.surroundings_of(*real));
}

// A copy left by an interrupted rewrite refuses its file on every path (one
// link or several, alone or in a batch), and says how to put it back or
// discard it with qelm's own command.
TEST(InPlace, ALeftoverCopyRefusesItsFile) {
    for (auto [links, through] : {std::pair{1, Through::alone}, std::pair{2, Through::alone},
                                  std::pair{1, Through::batch}, std::pair{2, Through::batch}}) {
        for (const char* where : {"beside", "/var/tmp", "/tmp"}) {
            support::TempDir dir;
            fs::path file = dir.write("f.txt", "v 1.2.3\n");
            if (links == 2) fs::create_hard_link(file, dir / "twin.txt");
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            fs::path copy = std::string(where) == "beside"
                                ? backup_path(file)
                                : spare_backup_path(where, st.st_dev, st.st_ino);
            write_file(copy, "v 1.2.2\n");
            auto pending = prepare(file, "v 1.2.4\n", through);
            fs::remove(copy);
            ASSERT_FALSE(pending) << where;
            EXPECT_EQ(pending.error(), copy.string() +
                                           " holds the content f.txt had before an interrupted "
                                           "write; to put it back: qelm restore " +
                                           file.string() +
                                           "; to keep f.txt as it is: qelm restore --discard " +
                                           file.string())
                << where << links;
            EXPECT_EQ(read_file(file), "v 1.2.3\n") << where << links;
        }
    }
}

// A directory is listed once a second file needs it; until then, and in a
// directory not listed, any copy may be there and is looked for.
TEST(CopyListing, ADirectoryNotListedIsLookedIn) {
    support::TempDir dir;
    write_file(dir / "g.txt.qelm-backup", "old\n");
    CopyListing listing;
    listing.note(dir / "f.txt");
    EXPECT_TRUE(listing.may_exist(dir / "f.txt.qelm-backup"));
    EXPECT_TRUE(listing.may_exist(fs::path("/var/tmp") / "qelm-backup-1-2"));
    listing.note(dir / "g.txt");
    EXPECT_FALSE(listing.may_exist(dir / "f.txt.qelm-backup"));
    EXPECT_TRUE(listing.may_exist(dir / "g.txt.qelm-backup"));
    EXPECT_TRUE(listing.may_exist(fs::path("/elsewhere") / "x.qelm-backup"));
}

TEST(InPlace, AnotherUsersFileInTheTemporaryDirectoryIsNoCopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
    support::TempDir dir;
    fs::path file = dir.write("f.txt", "v 1.2.3\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    fs::path planted = spare_backup_path("/var/tmp", st.st_dev, st.st_ino);
    write_file(planted, "someone else's text\n");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    auto clear = check_no_leftover_copy(file, st);
    fs::remove(planted);
    EXPECT_TRUE(clear);
}

// A full file system fails the rewrite before the copy or any byte of the
// file: the room for the new content is reserved first, and the failure of
// that reservation (-1 and errno, as fallocate gives it) says why.
TEST(InPlace, AFullFileSystemFailsBeforeAnythingIsWritten) {
    support::TempDir dir;
    fs::path mount = dir / "fs";
    fs::create_directory(mount);
    std::string outcome = support::in_child([] {}, [&] {
        if (std::string why = support::enter_private_namespaces(); !why.empty())
            return "skip: " + why;
        if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: mount");
        write_file(mount / "f.txt", "v 1.2.3\n");
        int filler = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        auto done = rewrite_in_place(mount / "f.txt", std::string(32 * 1024, 'y'));
        std::string result = done ? std::string("ok") : done.error();
        return result + "|" + read_file(mount / "f.txt") + "|" +
               std::to_string(entries(mount).size());
    });
    if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "No space left on device|v 1.2.3\n|2");
}

// A file with another hard link is rewritten in place: both names stay one
// file, cut to the new size, and no copy of the old content is left.
TEST(InPlace, HardLinkedFileKeepsBothNamesAndNoBackup) {
    support::TempDir dir(support::Enter::yes);
    write_file(dir / "f.txt", "v 1.2.3\nlong line\nend\n");
    fs::create_hard_link(dir / "f.txt", dir / "twin.txt");
    EXPECT_EQ(support::write_run({{"f.txt", "v 1.2.4\nshort\nend\n"}}), "  Updated f.txt\nok");
    EXPECT_EQ(read_file(dir / "twin.txt"), "v 1.2.4\nshort\nend\n");  // cut to size
    EXPECT_EQ(fs::hard_link_count(dir / "f.txt"), 2u);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "twin.txt"}));
}

TEST(InPlace, FailuresLeaveTheOldContent) {
    support::TempDir dir(support::Enter::yes);
    std::string rest = std::string(1000, 'x') + "\n";
    std::string original = "v 1.2.3\n" + rest;
    write_file(dir / "f.txt", original);
    fs::create_hard_link(dir / "f.txt", dir / "twin.txt");
    std::string outcome = support::in_child(support::limit_file_size, [&] {
        return support::write_run({{"f.txt", "v 1.2.4" + std::string(200, ' ') + "\n" + rest}});
    });
    EXPECT_EQ(outcome, "Failed to write f.txt: File too large");
    EXPECT_EQ(read_file(dir / "twin.txt"), original);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "twin.txt"}));
}

}  // namespace
}  // namespace qelm
