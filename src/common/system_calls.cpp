/*
 * Reaches getrandom and statx by system call number through syscall().
 */
#include "common/system_calls.hpp"

#include <fcntl.h>
#include <linux/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace qelm {

ssize_t random_bytes(void* buffer, std::size_t size) {
    long got = 0;
    do {
        // Retried only when interrupted before anything was filled; a short count is returned as
        // it is.
        got = ::syscall(SYS_getrandom, buffer, size, 0U);
    } while (got < 0 && errno == EINTR);
    return static_cast<ssize_t>(got);
}

AppendOnly append_only_attribute(const char* path) {
    struct statx st {};
    constexpr int dont_sync = 0x4000;  // AT_STATX_DONT_SYNC: no round trip to a network server
    if (::syscall(SYS_statx, AT_FDCWD, path, dont_sync, 0U, &st) != 0)
        return AppendOnly::unknown;
    // Without its bit in the mask, the file system does not report the attribute and the value bit
    // means nothing.
    if (!(st.stx_attributes_mask & STATX_ATTR_APPEND)) return AppendOnly::unknown;
    return (st.stx_attributes & STATX_ATTR_APPEND) ? AppendOnly::set : AppendOnly::clear;
}

}  // namespace qelm
