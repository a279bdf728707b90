#include "lib/entry.hpp"

#include <type_traits>

#include "bump/run_bump.hpp"
#include "common/output.hpp"
#include "config/load.hpp"
#include "lib/cli.hpp"
#include "lib/show_config.hpp"

namespace qelm {
namespace {

// `current`: the configured version exactly as stored.
int show_current(const Config& config) {
    if (!config.current_version) {
        err("No current_version found in config\n");
        return 1;
    }
    out(*config.current_version + "\n");
    return 0;
}

int run_command(const CliCommand& command, const Config& config) {
    return std::visit(
        [&](const auto& c) -> int {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, CurrentCommand>) {
                return show_current(config);
            } else if constexpr (std::is_same_v<T, ConfigCommand>) {
                show_config(config);
                return 0;
            } else {
                auto result = run_bump(config, c.target, c.force, c.yes);
                if (result) return 0;
                err("Error: " + result.error() + "\n");
                return 1;
            }
        },
        command);
}

}  // namespace

int run_cli(const std::vector<std::string>& args) {
    auto parsed = parse_command_line(args);
    if (auto* exit = std::get_if<ParserExit>(&parsed)) {
        if (exit->to_stderr)
            err(exit->text);
        else
            out(exit->text);
        exit_now(exit->status);
    }
    auto config = load_configuration();
    int status = 1;
    if (!config)
        err("No config found\n");
    else
        status = run_command(std::get<CliCommand>(parsed), *config);
    flush_out();
    return status;
}

}  // namespace qelm
