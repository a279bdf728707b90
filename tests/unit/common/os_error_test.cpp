#include "common/os_error.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace qelm {
namespace {

// The words differ between C libraries for some numbers (musl: "Not a tty",
// "Out of memory"); qelm's messages quote the same ones everywhere.
TEST(OsError, TextsAreTheSameWithEveryCLibrary) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {ENOTTY, "Inappropriate ioctl for device"},
        {ENOMEM, "Cannot allocate memory"},
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {EPERM, "Operation not permitted"},
        {ENOSPC, "No space left on device"},
        {EFBIG, "File too large"},
        {EROFS, "Read-only file system"},
        {EXDEV, "Invalid cross-device link"},
        {EINTR, "Interrupted system call"},
        {EINVAL, "Invalid argument"},
        {EIO, "Input/output error"},
        {ELOOP, "Too many levels of symbolic links"},
        {EDQUOT, "Disk quota exceeded"},
        {EOPNOTSUPP, "Operation not supported"},
        {EAGAIN, "Resource temporarily unavailable"},
        {0x7fff, "Unknown error 32767"},
        {-1, "Unknown error -1"},
    };
    for (const Case& c : cases) EXPECT_EQ(os_error_text(c.code), c.text) << c.code;
}

#ifdef __GLIBC__
// Every number described has the GNU C library's own words, character for
// character.
TEST(OsError, DescribedNumbersMatchTheGnuCLibrary) {
    for (int code = 1; code < 200; ++code) {
        std::string text = os_error_text(code);
        if (text.starts_with("Unknown error")) continue;
        EXPECT_EQ(text, std::strerror(code)) << code;
    }
}
#endif

}  // namespace
}  // namespace qelm
