// Kernel calls made directly, for the ones a C library may lack a wrapper for
// (the GNU C library before 2.25 has no getrandom, before 2.28 no statx; musl
// names no STATX_ATTR_APPEND). The same code then runs with every C library.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qelm {

// Fills `size` bytes (at most 256) from the kernel's random source; returns
// how many were filled, or -1 with errno set.
ssize_t random_bytes(void* buffer, std::size_t size);

enum class AppendOnly { set, clear, unknown };

// Whether the file at `path` (a link followed) carries the append-only
// attribute; unknown when the kernel or the file system cannot tell.
AppendOnly append_only_attribute(const char* path);

}  // namespace qelm
