#include "common/output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/interrupt.hpp"

namespace qelm {
namespace {

thread_local OutputBuffer* innermost = nullptr;

// All of `text` to descriptor 1 or 2. A descriptor that someone else left
// non-blocking is waited on until it takes more, so a slow reader still gets
// every byte. After Ctrl+C a stream that cannot take more is given up: a
// blocked write cut short by the interrupt returns a partial count or EINTR,
// and either way the flag is looked at before writing again.
int write_stream(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n >= 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
            if (!text.empty() && interrupted()) return EINTR;
            continue;
        }
        int code = errno;
        if (code != EINTR && code != EAGAIN && code != EWOULDBLOCK) return code;
        if (interrupted()) return EINTR;
        if (code == EINTR) continue;
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, -1);  // an error shows in the next write
    }
    return 0;
}

}  // namespace

std::string* current_output() { return innermost ? &innermost->text_ : nullptr; }

OutputBuffer::OutputBuffer() : outer_(innermost) { innermost = this; }

OutputBuffer::~OutputBuffer() {
    flush_out();
    innermost = outer_;
}

void out(std::string_view text) {
    std::string* buffer = current_output();
    // A closed or broken stream drops the output: best effort, never a crash.
    if (!buffer) {
        (void)write_stream(1, text);
        return;
    }
    auto last_lf = text.rfind('\n');
    if (last_lf == std::string_view::npos) {
        buffer->append(text);
        return;
    }
    // The whole lines go out from where they are: a large text is never
    // copied into the buffer.
    if (!buffer->empty()) {
        (void)write_stream(1, *buffer);
        buffer->clear();
    }
    (void)write_stream(1, text.substr(0, last_lf + 1));
    buffer->assign(text.substr(last_lf + 1));
}

void err(std::string_view text) {
    flush_out();
    (void)write_stream(2, text);
}

void flush_out() {
    std::string* buffer = current_output();
    if (!buffer) return;
    (void)write_stream(1, *buffer);
    buffer->clear();
}

void exit_now(int status) {
    flush_out();
    ::_exit(status);
}

}  // namespace qelm
