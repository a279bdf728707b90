/*
 * Makes unnamed files in a directory, names them once written, sorts errors into the cases callers
 * act on, and flushes a directory so new names last.
 */
#include "writer/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qelm {

FileDescriptor open_unnamed(const std::filesystem::path& dir, int access, mode_t mode) {
    return FileDescriptor(::open(dir.c_str(), O_TMPFILE | access | O_CLOEXEC, mode));
}

int link_unnamed(int fd, const char* name) {
    // The descriptor itself is linked first; failing that, its /proc path is linked, followed to
    // the file.
    if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

NewFileError new_file_error(int code) {
    if (code == EACCES || code == EPERM || code == EROFS) return NewFileError::DirectoryRefuses;
    // These errors mean the kernel or file system has no unnamed files; callers then fall back to
    // a named file.
    if (code == EOPNOTSUPP || code == EISDIR || code == EINVAL) return NewFileError::NoUnnamedFiles;
    return NewFileError::Other;
}

int flush_directory(const std::filesystem::path& dir) {
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) return errno;
    return 0;
}

}  // namespace qelm
