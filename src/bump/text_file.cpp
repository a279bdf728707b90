#include "bump/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/text.hpp"

namespace qelm {
namespace {

std::unexpected<std::string> system_error(int code) { return fail(std::strerror(code)); }

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, reporting the error a late write may only show here.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

ssize_t read_some(int fd, char* data, std::size_t size) {
    ssize_t n;
    do n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Reads until end of file into `buffer`, which comes sized to the length the
// file had when opened. A file that grew meanwhile is read on to its end; the
// end is probed through a small buffer so that the common case allocates only
// once. Returns 0 or an errno value.
int read_all(int fd, std::string& buffer) {
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            char probe[4096];
            ssize_t n = read_some(fd, probe, sizeof probe);
            if (n < 0) return errno;
            if (n == 0) return 0;
            buffer.append(probe, static_cast<std::size_t>(n));
            buffer.resize(buffer.size() + buffer.size() / 2);
            used += static_cast<std::size_t>(n);
            continue;
        }
        ssize_t n = read_some(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0) return errno;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    buffer.resize(used);
    return 0;
}

int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Writes `text` into the open temporary file and makes it ready to take the
// original's place. Returns 0 or an errno value.
int fill_temporary(FileDescriptor& fd, std::string_view text, mode_t mode) {
    if (int code = write_all(fd.get(), text)) return code;
    if (::fchmod(fd.get(), mode & 07777) != 0) return errno;
    if (::fsync(fd.get()) != 0) return errno;
    if (fd.close() != 0) return errno;
    return 0;
}

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return system_error(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return system_error(errno);
    if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("Not a regular file");

    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (int code = read_all(fd.get(), text)) return system_error(code);
    if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text) {
    // Write beside the real file, so that the rename stays within its file
    // system and a symbolic link keeps pointing at it.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return system_error(errno);
    std::filesystem::path target(resolved.get());
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return system_error(errno);

    std::string temp = (target.parent_path() / ".qelm-XXXXXX").string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return system_error(errno);
    int code = fill_temporary(fd, text, st.st_mode);
    if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        return system_error(code);
    }
    return {};
}

}  // namespace qelm
