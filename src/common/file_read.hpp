// Reading a whole file, or the whole of an open one. Errors are the system's
// own description ("Permission denied"); callers add the context.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

struct stat;

namespace qelm {

// The whole content of a regular file. Never blocks on a FIFO or a device:
// anything but a regular file is refused ("Is a directory", "Not a regular
// file"). One allocation sized from the file; a file that grows meanwhile is
// read on to its end. A file too large to hold in memory fails with the
// system's "Cannot allocate memory" (or "File too large"). `opened`, where
// given, gets the file as it was opened (its identity is that of the
// content read).
Result<std::string> read_regular_file(const std::filesystem::path& path,
                                      struct stat* opened = nullptr);

// The same, checked to be UTF-8 ("stream did not contain valid UTF-8").
Result<std::string> read_text_file(const std::filesystem::path& path,
                                   struct stat* opened = nullptr);

// Up to `size` bytes of the open file `fd` from its start, into `text`: all
// of them, or fewer where the file ends first. The file offset stays (pread).
// Returns 0 or an errno value.
int read_from_start(int fd, std::size_t size, std::string& text);

// Whether the path leads to the regular file `device`/`inode` and it holds
// exactly `text`, compared a block at a time: the file is never held whole.
// Anything that cannot be read is a no.
bool file_holds(const std::filesystem::path& path, dev_t device, ino_t inode,
                std::string_view text);

}  // namespace qelm
