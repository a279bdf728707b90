// Starting outside programs: argv only, found on PATH, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "git/spawn.hpp"

namespace qelm {

// The captured standard error as shown in error texts: Unicode white space
// trimmed from both ends, then invalid UTF-8 and characters that would steer
// the terminal replaced by U+FFFD.
std::string stderr_message(const RunOutcome& outcome);

// Captured mode: stdin from /dev/null; stdout and stderr are read as they
// come, standard error kept and standard output dropped.
RunOutcome run_captured(std::string_view program, const std::vector<std::string>& args);
// Inherited mode: the child shares the terminal.
RunOutcome run_inherited(std::string_view program, const std::vector<std::string>& args);

// "Running: git {}" echo, then the captured run, then the error texts.
Result<void> run_git(const std::vector<std::string>& args);

// Whether `program --version` answers with success. When another thread of
// the host took its exit status, nothing can be told: an error says so.
enum class ToolState { available, missing };
Result<ToolState> probe_tool(std::string_view program);

}  // namespace qelm
