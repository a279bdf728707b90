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
    std::string stderr_text;  // captured modes only; raw bytes
    std::string stdout_text;  // output_kept only; raw bytes
};

// captured: standard output dropped, standard error kept; output_kept: both
// kept; inherited: the child shares the terminal.
enum class StreamMode { captured, output_kept, inherited };

// Starts `program` (looked up on PATH) with `args` and waits for it to end.
// Standard output is flushed first so the tool's lines and the child's stay
// in order. `extra_environment` ("NAME=value" each) is added to the process's
// own environment for the child, replacing a variable of the same name.
RunOutcome spawn_and_wait(std::string_view program, const std::vector<std::string>& args,
                          StreamMode mode,
                          const std::vector<std::string>& extra_environment = {});

}  // namespace qelm
