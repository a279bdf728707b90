#include "bump/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/descriptor.hpp"
#include "common/os_error.hpp"

namespace qelm {
namespace {

// Writes `text` into the open temporary file and makes it ready to take the
// original's place: its permission bits and, where allowed, its owner.
// Returns 0 or an errno value.
int fill_temporary(FileDescriptor& fd, std::string_view text, const struct stat& original) {
    if (int code = write_all(fd.get(), text)) return code;
    // Owner first: a change of owner clears the set-user-ID bit.
    (void)!::fchown(fd.get(), original.st_uid, original.st_gid);  // only root may give files away
    if (::fchmod(fd.get(), original.st_mode & 07777) != 0) return errno;
    if (::fsync(fd.get()) != 0) return errno;
    if (fd.close() != 0) return errno;
    return 0;
}

// Truncates and rewrites the file itself: for a file with other hard links,
// which a rename would split off, and for a writable file in a directory
// where no temporary file may be created.
Result<void> rewrite_in_place(const std::filesystem::path& target, std::string_view text) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return os_error(errno);
    if (int code = write_all(fd.get(), text)) return os_error(code);
    if (::fsync(fd.get()) != 0 || fd.close() != 0) return os_error(errno);
    return {};
}

}  // namespace

Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text) {
    // Write beside the real file, so that the rename stays within its file
    // system and a symbolic link keeps pointing at it.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return os_error(errno);
    std::filesystem::path target(resolved.get());
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return os_error(errno);

    if (st.st_nlink > 1) return rewrite_in_place(target, text);

    std::string temp = (target.parent_path() / ".qelm-XXXXXX").string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0 && (errno == EACCES || errno == EPERM)) return rewrite_in_place(target, text);
    if (fd.get() < 0) return os_error(errno);
    int code = fill_temporary(fd, text, st);
    if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        return os_error(code);
    }
    return {};
}

}  // namespace qelm
