/*
 * Acts on a file whose rewrite in place left a copy: it resolves the path, opens the file for
 * reading and writing, finds the copy with leftover_copy, then either writes the copy's content
 * back through the same descriptor or leaves the file alone. Last it unlinks the copy and flushes
 * its directory. Each failure returns a message naming the path; a failed put-back keeps the copy
 * and names it.
 */
#include "writer/restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/descriptor.hpp"
#include "common/file_read.hpp"
#include "common/os_error.hpp"
#include "common/system_calls.hpp"
#include "writer/in_place.hpp"
#include "writer/new_file.hpp"

namespace qelm {
namespace {

// Removes the copy and puts its removal on disk. Returns 0 or an errno value.
int remove_copy(const std::filesystem::path& copy) {
    if (::unlink(copy.c_str()) != 0) return errno;
    // The directory flush is what puts the removal on disk.
    return flush_directory(copy.parent_path());
}

// Writes the copy's content over the file `fd`, cut to size and flushed.
// Returns 0 or an errno value.
int put_back(int fd, const std::filesystem::path& copy) {
    auto old_text = read_regular_file(copy);
    // A copy that cannot be read is reported as EIO.
    if (!old_text) return EIO;
    if (int code = write_all_at(fd, *old_text, 0)) return code;
    // Truncating after the write matters: old content of 10 bytes written over 25 would otherwise
    // keep the last 15 bytes of the current content.
    if (::ftruncate(fd, static_cast<off_t>(old_text->size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

}  // namespace

Result<std::string> restore_file(const std::filesystem::path& path, RestoreChoice choice) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return fail(path.string() + ": " + os_error_text(errno));
    std::filesystem::path target = resolved.get();
    // O_NONBLOCK keeps open from waiting on a FIFO; the regular-file check follows the fstat.
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return fail(path.string() + ": " + os_error_text(errno));
    if (!S_ISREG(st.st_mode)) return fail(path.string() + ": Not a regular file");
    auto copy = leftover_copy(target, st);
    if (!copy) return fail("No copy of " + path.string() + " was left by an interrupted write");
    if (choice == RestoreChoice::PutBack) {
        if (int code = put_back(fd.get(), *copy))
            return fail("Failed to put back " + path.string() + ": " + os_error_text(code) +
                        "; " + copy->string() + " still holds its old content");
    }
    // Reached by both choices; the copy goes only after a put-back has succeeded.
    if (int code = remove_copy(*copy))
        return fail("Failed to remove " + copy->string() + ": " + os_error_text(code));
    if (choice == RestoreChoice::PutBack)
        return "Put back the old content of " + path.string() + " from " + copy->string();
    return "Removed " + copy->string() + "; " + path.string() + " stays as it is";
}

}  // namespace qelm
