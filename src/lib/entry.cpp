#include "lib/entry.hpp"

#include <new>
#include <variant>

#include "bump_command/run_bump.hpp"
#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "config/load.hpp"
#include "config/lock.hpp"
#include "lib/cli.hpp"
#include "lib/show_config.hpp"

namespace qelm {
namespace {

// `current`: the configured version as stored; only what would steer the
// terminal is shown as U+FFFD.
int show_current(const Config& config) {
    if (!config.current_version) {
        err("No current_version found in config\n");
        return 1;
    }
    out(terminal_text(*config.current_version) + "\n");
    return 0;
}

// The bump holds the lock on its configuration source from before reading the
// current version to its end. An interrupted bump ends with its own line, not
// an error.
int bump(const BumpCommand& command) {
    auto locked = load_configuration_locked();
    if (!locked) {
        err("Error: " + terminal_line(locked.error()) + "\n");
        return 1;
    }
    if (!*locked) {
        err("No config found\n");
        return 1;
    }
    auto result = run_bump((*locked)->config, command.target, command.force, command.yes);
    if (result) return 0;
    if (interrupted()) {
        err(result.error() + "\n");
        return interrupted_status;
    }
    err("Error: " + terminal_line(result.error()) + "\n");
    return 1;
}

int run_command(const CliCommand& command) {
    if (const auto* bump_command = std::get_if<BumpCommand>(&command)) return bump(*bump_command);
    auto config = load_configuration();
    if (!config) {
        err("No config found\n");
        return 1;
    }
    int status = 0;
    if (std::holds_alternative<CurrentCommand>(command))
        status = show_current(*config);
    else
        show_config(*config);
    // Output cut short by Ctrl+C.
    return interrupted() ? interrupted_status : status;
}

}  // namespace

int run_cli(const std::vector<std::string>& args) {
    OutputBuffer output;  // the call's own, written out when it ends
    try {
        auto parsed = parse_command_line(args);
        if (auto* exit = std::get_if<ParserExit>(&parsed)) {
            if (exit->to_stderr)
                err(terminal_text(exit->text));
            else
                out(terminal_text(exit->text));
            exit_now(exit->status);
        }
        int status = run_command(std::get<CliCommand>(parsed));
        flush_out();
        return status;
    } catch (const std::bad_alloc&) {
        // Memory ran out where no file or source was being read (those report
        // it themselves): a failed command, not a fault.
        err("Error: Cannot allocate memory\n");
        return 1;
    }
}

}  // namespace qelm
