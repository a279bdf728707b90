// Replacing a whole file: the last check before each rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "support/files.hpp"
#include "support/process.hpp"
#include "writer/text_file.hpp"
#include "write_run.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::entries;
using support::read_file;
using support::write_file;

// Edits made after the content was checked and flushed, just before the rename.
struct Edit {
    // Only labels a failing expectation.
    const char* name;
    // Runs on the target's path after flush_pending and before publish.
    void (*edit)(const fs::path&);
};

// Each edit changes the file in just one way prepare_replacement could not have seen: a new file,
// a new length, or only a new modification time.
const Edit edits[] = {
    {"saved by an editor (a new file, same size)",
     [](const fs::path& f) {
         // "v 1.2.9\n" is 8 bytes like "v 1.2.3\n", and renaming the sibling over f gives the name
         // a new file, so only the file's identity differs.
         write_file(f.string() + ".new", "v 1.2.9\n");
         fs::rename(f.string() + ".new", f);
     }},
    {"written over, longer", [](const fs::path& f) { write_file(f, "v 1.2.3\nmore\n"); }},
    {"touched: same bytes, new time",
     [](const fs::path& f) {
         // UTIME_OMIT leaves the access time as it is; the modification time becomes 12345 seconds
         // while the bytes stay the same.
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
        // Publishing still succeeds but reports TargetChanged; the edited content stays, and no
        // temporary name is left beside f.txt.
        auto done = publish(*pending);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(*done, PublishOutcome::TargetChanged) << edit.name;
        EXPECT_EQ(read_file(file), edited) << edit.name;
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f.txt"}) << edit.name;
    }
}

TEST(Publish, AnUntouchedFileIsReplaced) {
    support::TempDir dir;
    fs::path file = dir.write("f.txt", "v 1.2.3\n");
    auto pending = prepare_replacement(file, "v 1.2.4\n");
    ASSERT_TRUE(pending) << pending.error();
    // A span of one element, built from the address of the prepared replacement.
    ASSERT_TRUE(flush_pending({&*pending, 1}));
    auto done = publish(*pending);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, PublishOutcome::Placed);
    EXPECT_EQ(read_file(file), "v 1.2.4\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // After the rename the name leads to the file the run wrote, so its inode matches the one
    // recorded when writing.
    EXPECT_EQ(pending->written().inode, st.st_ino);  // what the run wrote is known by its file
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f.txt"});
}

TEST(Permissions, ReadOnlyFileIsRefusedInAWritableDirectory) {
    // Entered so that write_run's relative paths resolve below this directory.
    support::TempDir dir(support::Enter::yes);
    write_file(dir / "open/f.txt", "v 1.2.3\n");
    // The directory lets anyone create and rename, so only the file's own read-only mode can
    // refuse the write.
    fs::permissions(dir / "open", fs::perms::all);
    fs::permissions(dir / "open/f.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string outcome = support::in_child(support::drop_root, [&] {
        return support::write_run({{"open/f.txt", "v 1.2.4\n"}});
    });
    // No "Updated" line comes first, since the refusal happens before anything is put in place.
    EXPECT_EQ(outcome, "Failed to write open/f.txt: Permission denied");
    EXPECT_EQ(read_file(dir / "open/f.txt"), "v 1.2.3\n");
    EXPECT_EQ(entries(dir / "open"), std::set<std::string>{"f.txt"});
}

TEST(Permissions, StickyDirectoryOfAnotherUserIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
    support::TempDir dir(support::Enter::yes);
    write_file(dir / "sticky/f.txt", "v 1.2.3\n");
    // In a sticky directory a user may not rename over a file owned by someone else, so the
    // non-root run cannot replace root's file by rename; the file is writable by all, so it is
    // written in place.
    fs::permissions(dir / "sticky", fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(dir / "sticky/f.txt", fs::perms::all & ~fs::perms::owner_exec &
                                              ~fs::perms::group_exec & ~fs::perms::others_exec);
    std::string outcome = support::in_child(support::drop_root, [&] {
        return support::write_run({{"sticky/f.txt", "v 1.2.4\n"}});
    });
    EXPECT_EQ(outcome, "  Updated sticky/f.txt\nok");
    EXPECT_EQ(read_file(dir / "sticky/f.txt"), "v 1.2.4\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "sticky/f.txt").c_str(), &st), 0);
    // Owner 0 shows the content went into root's file rather than a new file owned by the dropped
    // user.
    EXPECT_EQ(st.st_uid, 0u);  // the same file, still root's
    EXPECT_EQ(entries(dir / "sticky"), std::set<std::string>{"f.txt"});
}

// Any failure, including an absent attribute or a value over 256 bytes, reads as "none".
std::string attribute(const fs::path& file, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? "none" : std::string(value, static_cast<std::size_t>(n));
}

TEST(Permissions, ExtendedAttributesAndAclsCarryOver) {
    support::TempDir dir(support::Enter::yes);
    fs::path file = dir / "f.txt";
    write_file(file, "v 1.2.3\n");
    ::chmod(file.c_str(), 0640);
    // An access ACL: owner rw, user 65534 r, group r, mask r, others none.
    auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        // Each entry is 8 bytes: a 16-bit tag, a 16-bit permission and a 32-bit id, in the
        // machine's byte order.
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    std::uint32_t version = 2;
    // The 4-byte version comes first, then five entries: 4 + 5 × 8 = 44 bytes in all.
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(0x01, 6, ~0u) + entry(0x02, 4, 65534) + entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) +
           entry(0x20, 0, ~0u);
    ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "kept", 4, 0), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    EXPECT_EQ(support::write_run({{"f.txt", "v 1.2.4\n"}}), "  Updated f.txt\nok");
    EXPECT_EQ(read_file(file), "v 1.2.4\n");
    EXPECT_EQ(attribute(file, "user.origin"), "kept");
    // Compared byte for byte with what was set, so the ACL must carry over exactly.
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masked to the permission, setuid, setgid and sticky bits, which must stay 0640 after the
    // replacement.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace qelm
