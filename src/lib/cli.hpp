// The command grammar: qelm current | config | bump [-f] [-y] [TARGET]
// | check [--format text|json] | init [-y].
// Parsing is pure: it yields the parsed command, or the text the parser
// prints and the status the process then ends with.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qelm {

struct CurrentCommand {};
struct ConfigCommand {};
struct BumpCommand {
    std::string target = "patch";
    bool force = false;
    bool yes = false;
};
// `check` and `init` stand outside the program's command list; each has its
// own help.
enum class OutputFormat : std::uint8_t { text, json };
struct CheckCommand {
    OutputFormat format = OutputFormat::text;
};
struct InitCommand {
    bool yes = false;
};
using CliCommand =
    std::variant<CurrentCommand, ConfigCommand, BumpCommand, CheckCommand, InitCommand>;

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

}  // namespace qelm
