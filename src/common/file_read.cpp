#include "common/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/descriptor.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

std::unexpected<std::string> system_error(int code) { return fail(std::strerror(code)); }

ssize_t read_some(int fd, char* data, std::size_t size) {
    ssize_t n;
    do n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Reads until end of file into `buffer`, which comes sized to the length the
// file had when opened. The end is probed through a small buffer so that the
// common case allocates only once. Returns 0 or an errno value.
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

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return system_error(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return system_error(errno);
    if (S_ISDIR(st.st_mode)) return system_error(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("Not a regular file");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (int code = read_all(file.get(), text)) return system_error(code);
    return text;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    auto text = read_regular_file(path);
    if (text && !is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace qelm
