#include "common/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/descriptor.hpp"
#include "common/os_error.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

// Where a read takes its bytes from: the file offset, which moves on, or
// their own place from the file's start (pread; the offset stays).
enum class ReadFrom { Offset, Start };

// One read of up to `size` bytes into `data`, retried after interruptions;
// from the start, `at` bytes in.
ssize_t read_some(int fd, char* data, std::size_t size, ReadFrom from = ReadFrom::Offset,
                  std::size_t at = 0) {
    ssize_t n;
    do n = from == ReadFrom::Start ? ::pread(fd, data, size, static_cast<off_t>(at))
                                   : ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Reads into `data` until it is full or the file ends. Returns 0 or an errno
// value; `used` says how much was read.
int read_into(int fd, char* data, std::size_t size, std::size_t& used,
              ReadFrom from = ReadFrom::Offset) {
    while (used < size) {
        ssize_t n = read_some(fd, data + used, size - used, from, used);
        if (n < 0) return errno;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    return 0;
}

// A file that grew since it was opened is read on to its end.
int read_rest(int fd, std::string& text) {
    char chunk[4096];  // small: the stack a short run touches stays within a page or two
    for (;;) {
        ssize_t n = read_some(fd, chunk, sizeof chunk);
        if (n < 0) return errno;
        if (n == 0) return 0;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, struct stat* opened) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return os_error(errno);
    struct stat own {};
    struct stat& st = opened ? *opened : own;
    if (::fstat(file.get(), &st) != 0) return os_error(errno);
    if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("Not a regular file");
    std::string text;
    if (static_cast<std::uintmax_t>(st.st_size) > text.max_size()) return os_error(EFBIG);
    int code = 0;
    try {
        // Sized from the file without zero-filling it first: the read fills it.
        text.resize_and_overwrite(static_cast<std::size_t>(st.st_size),
                                  [&](char* data, std::size_t size) {
                                      std::size_t used = 0;
                                      code = read_into(file.get(), data, size, used);
                                      return used;
                                  });
        if (code == 0 && text.size() == static_cast<std::size_t>(st.st_size))
            code = read_rest(file.get(), text);
    } catch (const std::bad_alloc&) {
        code = ENOMEM;  // a file too large to hold in memory
    } catch (const std::length_error&) {
        code = EFBIG;
    }
    if (code != 0) return os_error(code);
    return text;
}

Result<std::string> read_text_file(const std::filesystem::path& path, struct stat* opened) {
    auto text = read_regular_file(path, opened);
    if (text && !is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return text;
}

int read_from_start(int fd, std::size_t size, std::string& text) {
    text.resize(size);
    std::size_t used = 0;
    int code = read_into(fd, text.data(), size, used, ReadFrom::Start);
    text.resize(used);
    return code;
}

bool file_holds(const std::filesystem::path& path, dev_t device, ino_t inode,
                std::string_view text) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_dev != device || st.st_ino != inode) return false;
    if (static_cast<std::uintmax_t>(st.st_size) != text.size()) return false;
    char chunk[65536];
    std::size_t at = 0;
    for (;;) {
        ssize_t n = read_some(file.get(), chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return at == text.size();
        auto size = static_cast<std::size_t>(n);
        if (size > text.size() - at || std::memcmp(chunk, text.data() + at, size) != 0) return false;
        at += size;
    }
}

}  // namespace qelm
