/*
 * Tests two system helpers: random_bytes must fill a whole 256-byte buffer and differ between
 * calls, and append_only_attribute must report a path's append-only flag as set or clear, or as
 * unknown for a missing path.
 */
#include "common/system_calls.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "common/descriptor.hpp"
#include "support/files.hpp"

namespace qelm {
namespace {

TEST(RandomBytes, FillsTheWholeBufferWithFreshBytes) {
    std::array<unsigned char, 256> first{};
    std::array<unsigned char, 256> second{};
    ASSERT_EQ(random_bytes(first.data(), first.size()), 256);
    ASSERT_EQ(random_bytes(second.data(), second.size()), 256);
    // Two equal 256-byte draws from a working source are all but impossible, so equality points to
    // an unfilled or reused buffer.
    EXPECT_NE(first, second);
    // 256 zero bytes from a random source: the buffer was not written.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](unsigned char b) { return b != 0; }));
}

// Sets or clears the append-only flag (needs root and a file system that
// keeps it); false when it cannot.
bool set_append_only(const std::filesystem::path& path, bool on) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    if (fd.get() < 0 || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    // Only the append bit changes; every other attribute flag read back is written as it was.
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

TEST(AppendOnlyAttribute, ReadsTheFlagOfADirectoryAndAFile) {
    support::TempDir dir;
    std::filesystem::path file = dir.path() / "log";
    support::write_file(file, "x");
    for (const std::filesystem::path& path : {dir.path(), file}) {
        if (!set_append_only(path, true)) GTEST_SKIP() << "append-only flag not settable here";
        AppendOnly with = append_only_attribute(path.c_str());
        // The flag is cleared before the checks run, so a failing expectation leaves no
        // append-only entry that the temporary directory could not delete.
        set_append_only(path, false);
        EXPECT_EQ(with, AppendOnly::set) << path;
        EXPECT_EQ(append_only_attribute(path.c_str()), AppendOnly::clear) << path;
    }
    EXPECT_EQ(append_only_attribute((dir.path() / "missing").c_str()), AppendOnly::unknown);
}

}  // namespace
}  // namespace qelm
