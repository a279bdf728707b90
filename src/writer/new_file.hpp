// Making a new file in a directory: unnamed (O_TMPFILE) while its content is
// written, named only once it is whole, and the directory flushed so that the
// name reaches the disk. Both the new contents of listed files and the copies
// of old contents (in_place.hpp) are made this way.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "common/descriptor.hpp"

namespace qelm {

// An unnamed regular file in `dir`, opened with `access` (O_WRONLY or O_RDWR)
// and made with the permission bits `mode` (as the umask leaves them); -1 with
// errno set where none can be made.
FileDescriptor open_unnamed(const std::filesystem::path& dir, int access, mode_t mode);

// Gives the unnamed file `fd` the name `name` in its directory, replacing
// nothing there: straight from the descriptor where the kernel allows it,
// else through /proc. Returns 0 or an errno value (EEXIST: the name is taken).
int link_unnamed(int fd, const char* name);

// What an errno value from making a file in a directory says.
enum class NewFileError {
    // The directory takes no new file: no write permission, a sticky
    // directory of another user, a read-only file system.
    DirectoryRefuses,
    // The file system makes no unnamed files (O_TMPFILE): a name is needed.
    NoUnnamedFiles,
    // Anything else: the error itself.
    Other,
};
NewFileError new_file_error(int code);

// Flushes the directory `dir`: the names made or replaced in it reach the
// disk. Returns 0 or an errno value.
int flush_directory(const std::filesystem::path& dir);

}  // namespace qelm
