#include "common/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace qelm {
namespace {

std::string& out_buffer() {
    static std::string buffer;
    return buffer;
}

// Writes all of `text` to `fd`, retrying on EINTR. A closed or broken stream
// drops the rest silently: output is best effort, never a crash.
void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void out(std::string_view text) {
    std::string& buffer = out_buffer();
    buffer.append(text);
    auto last_lf = buffer.rfind('\n');
    if (last_lf == std::string::npos) return;
    write_all(1, std::string_view(buffer).substr(0, last_lf + 1));
    buffer.erase(0, last_lf + 1);
}

void err(std::string_view text) {
    flush_out();
    write_all(2, text);
}

void flush_out() {
    std::string& buffer = out_buffer();
    write_all(1, buffer);
    buffer.clear();
}

void exit_now(int status) {
    flush_out();
    ::_exit(status);
}

}  // namespace qelm
