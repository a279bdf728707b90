/*
 * Creates a file that appears whole or not at all. The main path writes into an unnamed O_TMPFILE
 * file in the target's directory, fsyncs it, then names it through /proc/self/fd with linkat,
 * which fails rather than replace an existing name. Where unnamed files or /proc are missing,
 * create_named opens the name exclusively and unlinks it if writing fails.
 */
#include "init/create_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/os_error.hpp"

namespace qelm {
namespace {

Result<void> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        // A write interrupted before it wrote anything is retried; a short write only advances the
        // view and loops.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // The data reaches the disk before the file is named or closed, so a visible name never points
    // at a partial file.
    if (::fsync(fd) != 0) return fail(os_error_text(errno));
    return {};
}

Result<void> write_and_close(int fd, std::string_view text) {
    auto written = write_all(fd, text);
    // close runs even after a failed write so the descriptor is not leaked; a write error outranks
    // a close error.
    int close_error = ::close(fd) == 0 ? 0 : errno;
    if (!written) return written;
    if (close_error != 0) return fail(os_error_text(close_error));
    return {};
}

// Created under its name, exclusively; removed again when writing fails.
Result<void> create_named(const std::filesystem::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(os_error_text(errno));
    auto written = write_and_close(fd, text);
    if (!written) ::unlink(path.c_str());
    return written;
}

}  // namespace

Result<void> create_new_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return create_named(path, text);
        return fail(os_error_text(errno));
    }
    auto written = write_all(fd, text);
    if (written) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
            written = fail(os_error_text(errno));
    }
    // errno is taken before close, which could overwrite it.
    int link_error = written ? 0 : errno;
    ::close(fd);
    // Without /proc the unnamed file cannot be named: create it by name.
    if (!written && link_error == ENOENT) return create_named(path, text);
    return written;
}

}  // namespace qelm
