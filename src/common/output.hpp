// The tool's own standard streams: file descriptors 1 and 2, written directly.
// Standard output is line-buffered; standard error is unbuffered. Everything the
// tool prints goes through here, never through stdio or Python's sys.stdout.
//
// The buffer belongs to the call: an OutputBuffer in the call's scope holds
// it, and out() on the same thread fills the innermost one. With none in
// scope, out() writes through at once.
#pragma once

#include <string>
#include <string_view>

namespace qelm {

// Standard output's buffer for one call; whatever it still holds is written
// when it ends.
class OutputBuffer {
public:
    OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer();

private:
    friend std::string* current_output();
    std::string text_;
    OutputBuffer* outer_;
};

// Appends to the standard output buffer; flushes at each line feed.
void out(std::string_view text);
// Writes straight to standard error (after flushing standard output).
void err(std::string_view text);
// Writes whatever standard output still holds. Call before a child starts
// and before the process ends.
void flush_out();
// Flushes standard output and ends the process at once with `status`.
[[noreturn]] void exit_now(int status);

}  // namespace qelm
