/*
 * Starts outside programs through spawn_and_wait in captured or inherited mode. run_git echoes the
 * command, runs git captured and turns a failed run into an error text naming the subcommand.
 * probe_tool tells whether a program answers --version.
 */
#include "git/runner.hpp"

#include <cerrno>
#include <cstring>

#include "common/interrupt.hpp"
#include "common/os_error.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "common/text.hpp"
#include "git/plan.hpp"

namespace qelm {

std::string stderr_message(const RunOutcome& outcome) {
    return terminal_text(trim_unicode(outcome.stderr_text));
}

RunOutcome run_captured(std::string_view program, const std::vector<std::string>& args) {
    return spawn_and_wait(program, args, StreamMode::captured);
}

RunOutcome run_inherited(std::string_view program, const std::vector<std::string>& args) {
    return spawn_and_wait(program, args, StreamMode::inherited);
}

Result<void> run_git(const std::vector<std::string>& args) {
    // No echo for a command that an interrupt keeps from starting.
    if (interrupted()) return fail("Failed to run git: " + os_error_text(EINTR));
    // The echo goes through terminal_text, so an argument cannot steer the terminal.
    out("Running: git " + terminal_text(join_args(args)) + "\n");
    RunOutcome outcome = run_captured("git", args);
    if (!outcome.started) return fail("Failed to run git: " + outcome.start_error);
    if (!outcome.success) {
        // The first argument names the failure, e.g. "git commit failed: ..."; with no arguments
        // the name is left blank.
        std::string subcommand = args.empty() ? std::string() : args.front();
        return fail("git " + subcommand + " failed: " + stderr_message(outcome));
    }
    return {};
}

Result<ToolState> probe_tool(std::string_view program) {
    RunOutcome outcome = run_captured(program, {"--version"});
    // Only the reaped-elsewhere start error is reported; any other failure to start or to succeed
    // means the tool is missing.
    if (!outcome.started && outcome.start_error == reaped_elsewhere_text)
        return fail("Failed to run " + std::string(program) + ": " + outcome.start_error);
    return outcome.started && outcome.success ? ToolState::available : ToolState::missing;
}

}  // namespace qelm
