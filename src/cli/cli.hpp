// The command grammar: qelm [-C DIR]... current | config | completions SHELL |
// bump [-f] [-y] [-n [--format text|json]] [--allow-dirty] [TARGET] |
// check [--format text|json] | init [-y].
// Parsing is pure: it yields the parsed command, or the text the parser
// prints and the status the process then ends with.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bump_command/dry_run.hpp"
#include "bump_command/run_bump.hpp"

namespace qelm {

struct CurrentCommand {};
struct ConfigCommand {};
using BumpCommand = BumpRequest;

enum class Shell { bash, zsh, fish };
struct CompletionsCommand {
    Shell shell = Shell::bash;
};
// `check` and `init` stand outside the program's command list; each has its
// own help.
struct CheckCommand {
    ReportFormat format = ReportFormat::text;
};
struct InitCommand {
    bool yes = false;
};
using CliCommand = std::variant<CurrentCommand, ConfigCommand, BumpCommand, CompletionsCommand,
                                CheckCommand, InitCommand>;

// Help, version or an error: printed as is, then the process ends.
struct ParserExit {
    std::string text;
    bool to_stderr = false;
    int status = 0;
};

inline constexpr const char* qelm_version = "0.1.6";

// `args[0]` is the program path; its last component names the program in
// usage lines ("qelm" when there is none).
std::variant<CliCommand, ParserExit> parse_command_line(const std::vector<std::string>& args);

// The words "-C DIR" (or "-CDIR") right after the program path, as git and
// make take them: the directories in order, and the words without them.
struct LeadingDirectories {
    std::vector<std::string> directories;
    std::vector<std::string> rest;
};
std::variant<LeadingDirectories, ParserExit> take_leading_directories(
    const std::vector<std::string>& args);

// Every word the command line takes, for completion scripts.
struct CommandWords {
    std::string name;                  // empty for the program itself
    std::string about;                 // its line in the help
    std::vector<std::string> options;  // "--force", "-f", ...
};
std::vector<CommandWords> command_words();

}  // namespace qelm
