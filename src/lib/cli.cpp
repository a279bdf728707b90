/*
 * Turns the argument list into either a command to run or the text and exit status the process
 * ends with, with no I/O of its own. parse_command_line looks only at the first word after the
 * program name. It sets the shared Parser's sub, so that errors show that subcommand's usage line,
 * and hands the remaining words to parse_bump, parse_plain or parse_help. Help and version go to
 * stdout with status 0; every error goes to stderr with status 2.
 */
#include "lib/cli.hpp"

#include <optional>
#include <string_view>

#include "common/text.hpp"

namespace qelm {
namespace {

enum class Sub { top, current, config, bump, help };

// Takes the last component of args[0] after trailing slashes and backslashes are dropped, so
// "/opt/bin/qelm/" gives "qelm". An empty, "." or ".." component, or one that is not UTF-8, falls
// back to "qelm".
std::string program_name(const std::vector<std::string>& args) {
    if (args.empty()) return "qelm";
    std::string_view path = args[0];
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    auto cut = path.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "qelm";
    return std::string(name);
}

std::string usage(Sub sub, const std::string& prog) {
    switch (sub) {
        case Sub::top: return "Usage: " + prog + " <COMMAND>";
        case Sub::current: return "Usage: " + prog + " current";
        case Sub::config: return "Usage: " + prog + " config";
        case Sub::bump: return "Usage: " + prog + " bump [OPTIONS] [TARGET]";
        case Sub::help: return "Usage: " + prog + " help [COMMAND]...";
    }
    return {};
}

std::string help_text(Sub sub, const std::string& prog) {
    const std::string use = usage(sub, prog);
    switch (sub) {
        case Sub::top:
            return "A version management tool\n\n" + use +
                   "\n\n"
                   "Commands:\n"
                   "  current  Show current version\n"
                   "  config   Show full config\n"
                   "  bump     Bump version\n"
                   "  help     Print this message or the help of the given subcommand(s)\n"
                   "\n"
                   "Options:\n"
                   "  -h, --help     Print help\n"
                   "  -V, --version  Print version\n";
        case Sub::current:
            return "Show current version\n\n" + use + "\n\nOptions:\n  -h, --help  Print help\n";
        case Sub::config:
            return "Show full config\n\n" + use + "\n\nOptions:\n  -h, --help  Print help\n";
        case Sub::bump:
            return "Bump version\n\n" + use +
                   "\n\n"
                   "Arguments:\n"
                   "  [TARGET]  Version component (major, minor, patch) or explicit version "
                   "(e.g. 1.2.3) [default: patch]\n"
                   "\n"
                   "Options:\n"
                   "  -f, --force  Force git operations (tag, push)\n"
                   "  -y, --yes    Skip interactive TUI and apply all changes\n"
                   "  -h, --help   Print help\n";
        case Sub::help:
            return "Print this message or the help of the given subcommand(s)\n\n" + use +
                   "\n\n"
                   "Arguments:\n"
                   "  [COMMAND]...  Print help for the subcommand(s)\n";
    }
    return {};
}

// Only these four words are subcommands; anything else becomes an "unrecognized subcommand" error.
std::optional<Sub> subcommand_named(std::string_view word) {
    if (word == "current") return Sub::current;
    if (word == "config") return Sub::config;
    if (word == "bump") return Sub::bump;
    if (word == "help") return Sub::help;
    return std::nullopt;
}

// The parser state for one call: the program name and the subcommand whose
// usage line an error shows.
struct Parser {
    std::string prog;
    Sub sub = Sub::top;

    // Each error ends with the usage line of the current sub, so callers set sub before reporting.
    ParserExit error(const std::string& message, const std::string& tip = "") const {
        std::string text = "error: " + message + "\n";
        if (!tip.empty()) text += "\n  tip: " + tip + "\n";
        text += "\n" + usage(sub, prog) + "\n\nFor more information, try '--help'.\n";
        return {text, true, 2};
    }
    ParserExit help(Sub which) const { return {help_text(which, prog), false, 0}; }

    // Within bump, a word like "-x" also gets a tip to pass it after "--", where parse_bump takes
    // it as the target; a lone "-" gets no tip.
    ParserExit unexpected(std::string_view word) const {
        std::string quoted = "'" + std::string(word) + "'";
        std::string tip;
        if (sub == Sub::bump && word.size() > 1 && word[0] == '-')
            tip = "to pass " + quoted + " as a value, use '-- " + std::string(word) + "'";
        return error("unexpected argument " + quoted + " found", tip);
    }

    ParserExit unexpected_value(std::string_view value, std::string_view option) const {
        return error("unexpected value '" + std::string(value) + "' for '" +
                     std::string(option) + "' found; no more were expected");
    }
};

// A word "--name" or "--name=value": the name, and the value when given.
std::pair<std::string_view, std::optional<std::string_view>> split_long(std::string_view word) {
    // Splits at the first '=', so "--force=" gives an empty but present value, which is still
    // refused.
    auto eq = word.find('=');
    if (eq == std::string_view::npos) return {word, std::nullopt};
    return {word.substr(0, eq), word.substr(eq + 1)};
}

// A word "-x" or "-x=value": its first switch, and the value when given.
std::pair<std::string_view, std::optional<std::string_view>> split_short(std::string_view word) {
    // Only the first two characters form the switch: "-h=x" gives ("-h", "x"), but "-hx" gives
    // ("-h", none) and the rest of the word is ignored.
    if (word.size() > 2 && word[2] == '=') return {word.substr(0, 2), word.substr(3)};
    return {word.substr(0, 2), std::nullopt};
}

// Reads words from index i left to right, returning at the first problem or help request. At most
// one positional is taken, and TARGET keeps BumpCommand's default when none is given. For example,
// "bump -fy minor" yields target "minor" with force and yes set.
std::variant<CliCommand, ParserExit> parse_bump(Parser& p, const std::vector<std::string>& args,
                                                std::size_t i) {
    BumpCommand bump;
    bool have_target = false;
    bool options_done = false;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        // A lone "-" and every word after "--" are positionals, so "bump -- -1.0" takes "-1.0" as
        // the target.
        bool option = !options_done && word.size() > 1 && word[0] == '-';
        if (!option) {
            if (have_target) return p.unexpected(word);
            bump.target = std::string(word);
            have_target = true;
            continue;
        }
        if (word == "--") { options_done = true; continue; }
        if (word.starts_with("--")) {
            auto [name, value] = split_long(word);
            // The name is checked before its value, so "--bogus=1" reports "--bogus", not "1".
            bool known = name == "--force" || name == "--yes" || name == "--help";
            if (!known) return p.unexpected(name);
            if (value) return p.unexpected_value(*value, name);
            if (name == "--help") return p.help(Sub::bump);
            (name == "--force" ? bump.force : bump.yes) = true;
            continue;
        }
        // Switches in a bundle take effect in order: "-fy" sets both, "-fh" sets force and then
        // returns help, and "-fx" fails on "-x".
        for (std::size_t k = 1; k < word.size(); ++k) {
            char c = word[k];
            // A '=' after a switch makes the rest of the word its value, which no switch takes:
            // "-f=1" reports "1" as unexpected for "-f".
            bool valued = k + 1 < word.size() && word[k + 1] == '=';
            if (c == 'h') return valued ? p.unexpected_value(word.substr(k + 2), "-h") : p.help(Sub::bump);
            if (c == 'f' || c == 'y') {
                (c == 'f' ? bump.force : bump.yes) = true;
                if (valued) return p.unexpected_value(word.substr(k + 2), std::string("-") + c);
                continue;
            }
            return p.unexpected("-" + std::string(word.substr(k, 1)));
        }
    }
    return CliCommand{bump};
}

// `current` and `config` take nothing but their help switch.
std::variant<CliCommand, ParserExit> parse_plain(Parser& p, const std::vector<std::string>& args,
                                                 std::size_t i, CliCommand command) {
    bool options_done = false;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        // Only the first "--" ends options; any later word, a second "--" included, reaches the
        // unexpected-argument error, since these commands take no positionals.
        if (!options_done && word == "--") { options_done = true; continue; }
        bool option = !options_done && word.size() > 1 && word[0] == '-';
        if (option && (word == "--help" || word == "-h")) return p.help(p.sub);
        if (option && word.starts_with("--")) {
            auto [name, value] = split_long(word);
            if (name == "--help" && value) return p.unexpected_value(*value, name);
            return p.unexpected(name);
        }
        if (option) {
            // Each branch returns, so only the first switch of a bundle counts: "-hx" shows help
            // and "-xh" fails on "-x".
            for (std::size_t k = 1; k < word.size(); ++k) {
                if (word[k] == 'h' && k + 1 < word.size() && word[k + 1] == '=')
                    return p.unexpected_value(word.substr(k + 2), "-h");
                if (word[k] == 'h') return p.help(p.sub);
                return p.unexpected("-" + std::string(word.substr(k, 1)));
            }
        }
        return p.unexpected(word);
    }
    return command;
}

// `help [COMMAND]`: the help of the program or of the named subcommand.
ParserExit parse_help(Parser& p, const std::vector<std::string>& args, std::size_t i) {
    // A bare "help" prints the program's help with status 0, unlike a bare program name.
    if (i >= args.size()) return p.help(Sub::top);
    std::string_view word = args[i];
    if (word == "--help" || word == "-h") return p.help(Sub::help);
    auto named = subcommand_named(word);
    // The caller has set sub to help, so this error shows help's usage line.
    if (!named) return p.error("unrecognized subcommand '" + std::string(word) + "'");
    // For "help bump extra", sub becomes bump first, so the error shows bump's usage line.
    if (i + 1 < args.size()) {
        p.sub = *named;
        return p.error("unrecognized subcommand '" + args[i + 1] + "'");
    }
    return p.help(*named);
}

}  // namespace

std::variant<CliCommand, ParserExit> parse_command_line(const std::vector<std::string>& args) {
    Parser p{program_name(args)};
    // With nothing after the program name, the full help is printed as an error: stderr, status 2.
    if (args.size() <= 1) return ParserExit{help_text(Sub::top, p.prog), true, 2};
    // Every path returns or breaks on its first word, so later words are left to the subcommand
    // parsers.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view word = args[i];
        // A leading "--" leaves no subcommand: the next word is unexpected, and a trailing "--"
        // falls to the missing-subcommand error.
        if (word == "--") {
            if (i + 1 < args.size()) return p.unexpected(args[i + 1]);
            break;
        }
        if (word.size() > 1 && word[0] == '-') {
            auto [name, value] = word.starts_with("--") ? split_long(word) : split_short(word);
            // Help and version take no value, so "-V=1" reports "1" as unexpected for "-V".
            if (name == "--help" || name == "-h") return value ? p.unexpected_value(*value, name) : p.help(Sub::top);
            if (name == "--version" || name == "-V")
                return value ? p.unexpected_value(*value, name)
                             : ParserExit{p.prog + " " + qelm_version + "\n", false, 0};
            return p.unexpected(name);
        }
        auto sub = subcommand_named(word);
        if (!sub) return p.error("unrecognized subcommand '" + std::string(word) + "'");
        p.sub = *sub;
        switch (*sub) {
            case Sub::current: return parse_plain(p, args, i + 1, CurrentCommand{});
            case Sub::config: return parse_plain(p, args, i + 1, ConfigCommand{});
            case Sub::bump: return parse_bump(p, args, i + 1);
            default: return parse_help(p, args, i + 1);
        }
    }
    return p.error("'" + p.prog + "' requires a subcommand but one was not provided");
}

}  // namespace qelm
