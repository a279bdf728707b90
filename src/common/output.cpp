#include "common/output.hpp"

#include <string>

#include "common/descriptor.hpp"

namespace qelm {
namespace {

std::string& out_buffer() {
    static std::string buffer;
    return buffer;
}

}  // namespace

void out(std::string_view text) {
    std::string& buffer = out_buffer();
    buffer.append(text);
    auto last_lf = buffer.rfind('\n');
    if (last_lf == std::string::npos) return;
    // A closed or broken stream drops the output: best effort, never a crash.
    (void)write_all(1, std::string_view(buffer).substr(0, last_lf + 1));
    buffer.erase(0, last_lf + 1);
}

void err(std::string_view text) {
    flush_out();
    (void)write_all(2, text);
}

void flush_out() {
    std::string& buffer = out_buffer();
    (void)write_all(1, buffer);
    buffer.clear();
}

void exit_now(int status) {
    flush_out();
    ::_exit(status);
}

}  // namespace qelm
