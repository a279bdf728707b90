// A file descriptor closed on every path out of a scope, and whole writes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace qelm {

// Owns one open file descriptor (or none, -1) and closes it when destroyed.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    // Closes the one held, if any, and takes `fd` instead.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Gives up ownership without closing.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, reporting the error a late write may only show here.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_ = -1;
};

// Puts all of `text` through `put` (one write call on what is left: the
// bytes it took, or -1 with errno set), retrying after interruptions and
// short writes. Returns 0 or the errno value of the write that failed.
template <class Put>
int put_all(std::string_view text, Put put) {
    while (!text.empty()) {
        ssize_t n = put(text);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Writes all of `text` at the file offset. Returns 0 or an errno value.
inline int write_all(int fd, std::string_view text) {
    return put_all(text,
                   [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

// Writes all of `text` from `offset` on (pwrite: the file offset stays).
// Returns 0 or an errno value.
inline int write_all_at(int fd, std::string_view text, off_t offset) {
    return put_all(text, [fd, &offset](std::string_view rest) {
        ssize_t n = ::pwrite(fd, rest.data(), rest.size(), offset);
        if (n > 0) offset += n;
        return n;
    });
}

}  // namespace qelm
