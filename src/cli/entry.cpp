#include "cli/entry.hpp"

#include <new>
#include <variant>

#include "bump_command/run_bump.hpp"
#include "check/run_check.hpp"
#include "init/run_init.hpp"
#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "config/load.hpp"
#include "config/lock.hpp"
#include "cli/cli.hpp"
#include "cli/completions.hpp"
#include "cli/directory.hpp"
#include "cli/show_config.hpp"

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
    auto result = run_bump((*locked)->config, command);
    if (result) return 0;
    if (interrupted()) {
        err(result.error() + "\n");
        return interrupted_status;
    }
    err("Error: " + terminal_line(result.error()) + "\n");
    return 1;
}

// `check`: explains whatever it finds, a missing configuration included.
int check(const CheckCommand& command) {
    CheckReport report = gather_check();
    out(command.format == ReportFormat::json ? check_json(report) : check_text(report));
    return interrupted() ? interrupted_status : check_status(report);
}

int run_command(const CliCommand& command) {
    if (const auto* bump_command = std::get_if<BumpCommand>(&command)) return bump(*bump_command);
    if (const auto* completions = std::get_if<CompletionsCommand>(&command)) {
        out(completion_script(completions->shell, command_words()));
        return 0;
    }
    if (const auto* check_command = std::get_if<CheckCommand>(&command))
        return check(*check_command);
    if (const auto* init_command = std::get_if<InitCommand>(&command))
        return run_init(init_command->yes);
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

// Help, version or a parse error: printed, then the process ends.
[[noreturn]] void parser_exit(const ParserExit& exit) {
    if (exit.to_stderr)
        err(terminal_text(exit.text));
    else
        out(terminal_text(exit.text));
    exit_now(exit.status);
}

}  // namespace

int run_cli(const std::vector<std::string>& args) {
    OutputBuffer output;  // the call's own, written out when it ends
    try {
        auto taken = take_leading_directories(args);
        if (auto* exit = std::get_if<ParserExit>(&taken)) parser_exit(*exit);
        const LeadingDirectories& leading = std::get<LeadingDirectories>(taken);
        DirectoryChange directory;
        if (auto entered = directory.enter(leading.directories); !entered) {
            err("Error: " + terminal_line(entered.error()) + "\n");
            return 1;
        }
        auto parsed = parse_command_line(leading.rest);
        if (auto* exit = std::get_if<ParserExit>(&parsed)) parser_exit(*exit);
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
