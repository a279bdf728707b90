#include "writer/text_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "writer/in_place.hpp"
#include "writer/temporary_names.hpp"
#include "common/descriptor.hpp"
#include "common/os_error.hpp"
#include "common/system_calls.hpp"

namespace qelm {
namespace {

// "{dir}/.qelm-" and six random letters or digits.
std::string temporary_name(const std::filesystem::path& dir) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (random_bytes(bytes, sizeof bytes) != sizeof bytes)
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(::random());
    std::string name = (dir / ".qelm-").string();
    for (unsigned char byte : bytes) name += letters[byte % (sizeof letters - 1)];
    return name;
}

// Copies every extended attribute of `from` that can be set on `fd`: ACLs,
// security labels and the user's own. One the process may not set is
// passed over, as the owner is.
void copy_attributes(const std::filesystem::path& from, int fd) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        value.resize(static_cast<std::size_t>(length));
        length = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (length >= 0)
            (void)::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(length), 0);
    }
}

// Writes `text` into the new file and gives it the original's owner (where
// allowed), permission bits and extended attributes, then starts its
// write-back. Returns 0 or an errno value.
int fill(int fd, std::string_view text, const std::filesystem::path& original,
         const struct stat& st) {
    if (int code = write_all(fd, text)) return code;
    // Owner first: a change of owner clears the set-user-ID bit.
    (void)!::fchown(fd, st.st_uid, st.st_gid);  // only root may give files away
    if (::fchmod(fd, st.st_mode & 07777) != 0) return errno;
    copy_attributes(original, fd);
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
}

// An unnamed new file in `dir`, or -1 with errno set.
int open_unnamed(const std::filesystem::path& dir) {
    return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// A named new file in `dir`, listed for removal on an ending signal.
int open_named(const std::filesystem::path& dir, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(dir);
        add_temporary_name(name);
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) return fd;
        int code = errno;
        remove_temporary_name(name);
        errno = code;
        if (code != EEXIST) return -1;
    }
    return -1;
}

bool refused_by_directory(int code) { return code == EACCES || code == EPERM || code == EROFS; }

// Gives the unnamed file `fd` the name `name` in its directory: straight
// from the descriptor where the kernel allows it (the shorter call, which
// keeps the moment the name exists short), else through /proc.
int link_unnamed(int fd, const std::string& name) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// The content written to `fd`, for the in-place fallback.
Result<std::string> content_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return os_error(errno);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return os_error(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return text;
}

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      fd_(std::exchange(other.fd_, -1)),
      temp_name_(std::exchange(other.temp_name_, {})),
      planned_name_(std::exchange(other.planned_name_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        drop();
        target_ = std::move(other.target_);
        fd_ = std::exchange(other.fd_, -1);
        temp_name_ = std::exchange(other.temp_name_, {});
        planned_name_ = std::exchange(other.planned_name_, {});
    }
    return *this;
}

PendingFile::~PendingFile() { drop(); }

void PendingFile::drop() {
    if (!planned_name_.empty()) remove_temporary_name(std::exchange(planned_name_, {}));
    if (!temp_name_.empty()) {
        ::unlink(temp_name_.c_str());
        remove_temporary_name(temp_name_);
        temp_name_.clear();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<PendingFile> prepare_replacement(const std::filesystem::path& path, std::string_view text) {
    // Beside the real file, so that the rename stays within its file system
    // and a symbolic link keeps pointing at it.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return os_error(errno);
    PendingFile pending;
    pending.target_ = resolved.get();
    struct stat st {};
    if (::stat(resolved.get(), &st) != 0) return os_error(errno);
    // Refused where a plain write would be, whatever the directory allows.
    if (::faccessat(AT_FDCWD, resolved.get(), W_OK, AT_EACCESS) != 0) return os_error(errno);

    auto in_place = [&]() -> Result<PendingFile> {
        if (auto written = rewrite_in_place(pending.target_, text); !written)
            return fail(written.error());
        return std::move(pending);
    };
    // A rename would split a file with other hard links; an append-only
    // directory would keep the new file's name for ever.
    std::filesystem::path dir = pending.target_.parent_path();
    if (st.st_nlink > 1 || is_append_only(dir)) return in_place();

    pending.fd_ = open_unnamed(dir);
    if (pending.fd_ < 0 && !refused_by_directory(errno))
        pending.fd_ = open_named(dir, pending.temp_name_);
    if (pending.fd_ < 0 && refused_by_directory(errno)) return in_place();
    if (pending.fd_ < 0) return os_error(errno);
    if (int code = fill(pending.fd_, text, pending.target_, st)) return os_error(code);
    return pending;
}

Result<void> flush_pending(std::span<PendingFile> files) {
    // One file alone is flushed by itself; many share one flush of their
    // file system, which also puts on disk what others wrote there.
    if (files.size() == 1 && files[0].fd_ >= 0 && ::fsync(files[0].fd_) != 0)
        return os_error(errno);
    if (files.size() == 1) return {};
    std::set<dev_t> flushed;
    for (PendingFile& file : files) {
        if (file.fd_ < 0) continue;
        struct stat st {};
        if (::fstat(file.fd_, &st) != 0) return os_error(errno);
        if (flushed.insert(st.st_dev).second && ::syncfs(file.fd_) != 0) return os_error(errno);
    }
    return {};
}

void plan_names(std::span<PendingFile> files) {
    std::vector<std::string> names;
    for (PendingFile& file : files) {
        if (file.fd_ < 0 || !file.temp_name_.empty() || !file.planned_name_.empty()) continue;
        file.planned_name_ = temporary_name(file.target_.parent_path());
        names.push_back(file.planned_name_);
    }
    if (!names.empty()) add_temporary_names(names);
}

Result<void> publish(PendingFile& file) {
    if (file.fd_ < 0) return {};  // rewritten in place already
    if (file.temp_name_.empty()) {
        std::string name = std::exchange(file.planned_name_, {});
        int code = EEXIST;
        for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
            if (name.empty()) {
                name = temporary_name(file.target_.parent_path());
                add_temporary_name(name);
            }
            code = link_unnamed(file.fd_, name);
            if (code != 0) remove_temporary_name(std::exchange(name, {}));
        }
        if (code != 0) return os_error(code);
        file.temp_name_ = name;
    }
    if (::rename(file.temp_name_.c_str(), file.target_.c_str()) == 0) {
        remove_temporary_name(file.temp_name_);
        file.temp_name_.clear();
        file.drop();
        return {};
    }
    int code = errno;
    // A bind-mounted file (EBUSY) or a sticky directory of another user
    // (EPERM) refuses the rename where a plain write works.
    if (code != EBUSY && code != EPERM) {
        file.drop();
        return os_error(code);
    }
    auto text = content_of(file.fd_);
    file.drop();
    if (!text) return fail(text.error());
    return rewrite_in_place(file.target_, *text);
}

Result<void> flush_directories(std::span<const std::filesystem::path> directories) {
    for (const std::filesystem::path& dir : directories) {
        FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0) return os_error(errno);
    }
    return {};
}

}  // namespace qelm
