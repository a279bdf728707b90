// The tool's own standard streams: file descriptors 1 and 2, written directly.
// Standard output is line-buffered; standard error is unbuffered. Everything the
// tool prints goes through here, never through stdio or Python's sys.stdout.
#pragma once

#include <string_view>

namespace qelm {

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
