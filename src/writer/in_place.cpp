#include "writer/in_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/descriptor.hpp"
#include "common/os_error.hpp"
#include "common/system_calls.hpp"

namespace qelm {
namespace {

int pwrite_all(int fd, std::string_view text) {
    off_t offset = 0;
    while (!text.empty()) {
        ssize_t n = ::pwrite(fd, text.data(), text.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return 0;
}

// The whole content through `fd`, or an errno value.
int read_all(int fd, std::string& text) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return 0;
}

// Writes `text` as the whole content of `fd`: over the old bytes, then cut
// to size, then flushed.
int overwrite(int fd, std::string_view text) {
    if (int code = pwrite_all(fd, text)) return code;
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

int flush_directory(const std::filesystem::path& dir) {
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) return errno;
    return 0;
}

// Fills the new file `fd` at `path` with `text` and flushes it and its
// name; an errno value on failure (the file removed).
int fill_backup(FileDescriptor fd, const std::filesystem::path& path, std::string_view text) {
    if (fd.get() < 0) return errno;
    int code = write_all(fd.get(), text);
    if (code == 0 && ::fsync(fd.get()) != 0) code = errno;
    if (code == 0 && fd.close() != 0) code = errno;
    if (code == 0) code = flush_directory(path.parent_path());
    if (code != 0) ::unlink(path.c_str());
    return code;
}

// Writes the backup `path` unnamed first and names it once it is complete
// and flushed, so that a backup by that name is always whole. Where the
// file system has no unnamed files it is written under its name. Returns 0
// or an errno value.
int write_backup(const std::filesystem::path& path, std::string_view text) {
    FileDescriptor fd(::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.get() < 0 && errno != EACCES && errno != EPERM && errno != EROFS) {
        int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
        return fill_backup(FileDescriptor(::open(path.c_str(), flags, 0600)), path, text);
    }
    if (fd.get() < 0) return errno;
    if (int code = write_all(fd.get(), text)) return code;
    if (::fsync(fd.get()) != 0) return errno;
    std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno == EEXIST || ::linkat(fd.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0))
        return errno;
    if (int code = flush_directory(path.parent_path())) {
        ::unlink(path.c_str());
        return code;
    }
    return 0;
}

// Where the old content went, or an error text.
Result<std::filesystem::path> keep_old_content(const std::filesystem::path& target,
                                               std::string_view old_text) {
    std::filesystem::path beside = backup_path(target);
    int code = is_append_only(beside.parent_path()) ? EPERM : write_backup(beside, old_text);
    if (code == 0) return beside;
    if (code == EEXIST)
        return fail(beside.filename().string() +
                    " is left from an interrupted write; compare it with the file and remove it");
    if (code != EACCES && code != EPERM && code != EROFS) return os_error(code);
    // The directory takes no new file, or would keep it for ever: keep the
    // copy in the system's temporary directory, readable by this user only.
    std::string suffix = "-";
    suffix += target.filename().string();
    for (const char* dir : {"/var/tmp", "/tmp"}) {
        std::string name = std::string(dir) + "/qelm-backup-XXXXXX" + suffix;
        int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fill_backup(FileDescriptor(fd), name, old_text) == 0)
            return std::filesystem::path(name);
    }
    return os_error(code);
}

}  // namespace

bool is_append_only(const std::filesystem::path& dir) {
    return append_only_attribute(dir.c_str()) == AppendOnly::set;
}

std::filesystem::path backup_path(const std::filesystem::path& target) {
    std::filesystem::path backup = target;
    backup += ".qelm-backup";
    return backup;
}

Result<void> rewrite_in_place(const std::filesystem::path& target, std::string_view text) {
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return os_error(errno);
    std::string old_text;
    if (int code = read_all(fd.get(), old_text)) return os_error(code);

    // A full disk or a size limit shows here, before any byte changes.
    if (text.size() > old_text.size()) {
        int code = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(text.size()));
        if (code != 0 && code != EOPNOTSUPP && code != EINVAL) return os_error(code);
    }
    auto backup = keep_old_content(target, old_text);
    if (!backup) return fail(backup.error());

    if (int code = overwrite(fd.get(), text)) {
        // Put the old bytes back; the backup stays if even that fails.
        if (overwrite(fd.get(), old_text) == 0) ::unlink(backup->c_str());
        return os_error(code);
    }
    ::unlink(backup->c_str());
    (void)flush_directory(backup->parent_path());
    if (fd.close() != 0) return os_error(errno);
    return {};
}

}  // namespace qelm
