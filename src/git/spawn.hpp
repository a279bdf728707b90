// The process layer under the runner: posix_spawnp with an argv vector, the
// child's standard streams wired up, both output pipes drained together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelm {

// How one run ended.
struct RunOutcome {
    bool started = false;  // false: `start_error` holds the OS error text
    std::string start_error;
    bool success = false;     // exited with status 0
    std::string stderr_text;  // captured mode only; raw bytes
};

enum class StreamMode { captured, inherited };

// Starts `program` (looked up on PATH) with `args` and waits for it to end.
// Standard output is flushed first so the tool's lines and the child's stay
// in order.
RunOutcome spawn_and_wait(std::string_view program, const std::vector<std::string>& args,
                          StreamMode mode);

}  // namespace qelm
