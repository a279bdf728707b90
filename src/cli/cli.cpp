/*
 * Parses the command line by hand against constant tables: switch tables give each switch's
 * letter, long name, help line and action, and the command table gives each subcommand's usage,
 * arguments and switches. parse_command_line takes program switches until the first subcommand
 * word, then hands the rest to that subcommand's parser. Each parser returns either a CliCommand
 * or a ParserExit holding the text to print, a flag and an exit status. Help text is built from
 * the same tables unless a command carries its whole help. command_words lists each command's
 * name, about text and option words.
 */
#include "cli/cli.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "common/text.hpp"

namespace qelm {
namespace {

enum class Sub { top, current, config, bump, help, completions, check, init, restore };

// What a switch does when given.
enum class SwitchAction { help, version, force, yes, dry_run, allow_dirty };

// One switch: its letter ('\0': none), its long name, its line in the help. A new switch
// is one more row here and one more action. A hidden switch works but is not
// listed in the help, whose text stays as it is.
struct Switch {
    // '\0' marks a switch with only a long form: switch_lettered never matches it, and
    // command_words gives it no short word.
    char letter;
    std::string_view name;
    std::string_view help;
    SwitchAction action;
    bool hidden = false;
};

constexpr Switch help_switch{'h', "help", "Print help", SwitchAction::help};
// The program's own switches, read only before a subcommand: -h and -V.
constexpr Switch program_switches[] = {help_switch,
                                       {'V', "version", "Print version", SwitchAction::version}};
constexpr Switch plain_switches[] = {help_switch};
// dry-run and allow-dirty are hidden: they parse, but help_text leaves them out of the Options
// list.
constexpr Switch bump_switches[] = {
    {'f', "force", "Force git operations (tag, push)", SwitchAction::force},
    {'y', "yes", "Skip interactive TUI and apply all changes", SwitchAction::yes},
    {'n', "dry-run", "Show what the bump would do; write and run nothing", SwitchAction::dry_run,
     true},
    {'\0', "allow-dirty", "Let the commit take changes besides the bump's own",
     SwitchAction::allow_dirty, true},
    help_switch,
};

// The program and each subcommand: what its help shows and which switches
// it takes. The program's "Commands:" list is the rows after the first.
struct Command {
    Sub sub;
    std::string_view name;
    std::string_view about;
    std::string_view usage;      // after the program name
    std::string_view arguments;  // the "Arguments:" lines, if any
    // An empty span, as for help, means no Options section and no switch lookup for that command.
    std::span<const Switch> switches;
    bool hidden = false;     // not in the program's "Commands:" list
    std::string_view help;   // when set, the whole help ("{prog}": the program name)
};

constexpr Switch yes_switch{'y', "yes", "Write the proposed configuration without asking",
                            SwitchAction::yes};
constexpr Switch init_switches[] = {yes_switch, help_switch};

// commands[0] must stay the program row: command_of falls back to it, and both the Commands list
// and subcommand_named skip it.
constexpr Command commands[] = {
    {Sub::top, "", "A version management tool", " <COMMAND>", "", program_switches},
    {Sub::current, "current", "Show current version", " current", "", plain_switches},
    {Sub::config, "config", "Show full config", " config", "", plain_switches},
    {Sub::bump, "bump", "Bump version", " bump [OPTIONS] [TARGET]",
     "  [TARGET]  Version component (major, minor, patch) or explicit version (e.g. 1.2.3) "
     "[default: patch]\n",
     bump_switches},
    {Sub::help,
     "help",
     "Print this message or the help of the given subcommand(s)",
     " help [COMMAND]...",
     "  [COMMAND]...  Print help for the subcommand(s)\n",
     {}},
    {Sub::completions, "completions", "Print a shell completion script for qelm",
     " completions <SHELL>", "  <SHELL>  bash, zsh or fish\n", plain_switches, true},
    // Their help is written out whole: `check` takes a switch with a value.
    {Sub::check, "check", "Explain the configuration and the files, and whether a bump could run",
     " check [OPTIONS]", "", plain_switches, true,
     "Explain the configuration and the files, and whether a bump could run\n\n"
     "Usage: {prog} check [OPTIONS]\n\n"
     "Options:\n"
     "      --format <FORMAT>  Output format: text or json [default: text]\n"
     "  -h, --help             Print help\n"},
    {Sub::init, "init",
     "Propose a configuration for a project that has none, and write it when confirmed",
     " init [OPTIONS]", "", init_switches, true,
     "Propose a configuration for a project that has none, and write it when confirmed\n\n"
     "Usage: {prog} init [OPTIONS]\n\n"
     "Options:\n"
     "  -y, --yes   Write the proposed configuration without asking\n"
     "  -h, --help  Print help\n"},
    {Sub::restore, "restore",
     "Put back the content a file had before an interrupted write, from the copy qelm kept",
     " restore [OPTIONS] <FILE>", "", plain_switches, true,
     "Put back the content a file had before an interrupted write, from the copy qelm kept\n\n"
     "Usage: {prog} restore [OPTIONS] <FILE>\n\n"
     "Arguments:\n"
     "  <FILE>  The file the interrupted write was rewriting\n\n"
     "Options:\n"
     "      --discard  Keep the file as it is now and remove the copy\n"
     "  -h, --help     Print help\n"},
};

const Command& command_of(Sub sub) {
    for (const Command& c : commands)
        if (c.sub == sub) return c;
    // Each Sub has a row, so this fallback is reached only for a value outside the enumerators.
    return commands[0];
}

std::string program_name(const std::vector<std::string>& args) {
    if (args.empty()) return "qelm";
    std::string_view path = args[0];
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    auto cut = path.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // An empty name, a dot entry or a name that is not valid UTF-8 gives the default; e.g. an
    // args[0] of "/" trims to "" and shows "qelm".
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "qelm";
    return std::string(name);
}

std::string usage(Sub sub, const std::string& prog) {
    return "Usage: " + prog + std::string(command_of(sub).usage);
}

// Rows of a help section: each left text padded to the widest, then two
// spaces and the right text.
std::string aligned(const std::vector<std::pair<std::string, std::string_view>>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string text;
    for (const auto& [left, right] : rows)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + std::string(right) + "\n";
    return text;
}

std::string help_text(Sub sub, const std::string& prog) {
    const Command& command = command_of(sub);
    // A whole help text wins over the table fields, and only its {prog} placeholder is filled.
    if (!command.help.empty()) return replace_all(command.help, "{prog}", prog);
    std::vector<std::string> sections;
    if (sub == Sub::top) {
        std::vector<std::pair<std::string, std::string_view>> rows;
        // Only visible subcommands are listed, so check, init, restore and completions stay out of
        // the Commands list.
        for (const Command& c : std::span(commands).subspan(1))
            if (!c.hidden) rows.emplace_back(c.name, c.about);
        sections.push_back("Commands:\n" + aligned(rows));
    }
    if (!command.arguments.empty())
        sections.push_back("Arguments:\n" + std::string(command.arguments));
    if (!command.switches.empty()) {
        std::vector<std::pair<std::string, std::string_view>> rows;
        // Each listed row reads "-x, --name"; the letterless rows in the tables are all hidden, so
        // none of them reaches this.
        for (const Switch& s : command.switches)
            if (!s.hidden)
                rows.emplace_back(std::string{'-', s.letter} + ", --" + std::string(s.name),
                                  s.help);
        sections.push_back("Options:\n" + aligned(rows));
    }
    // The layout is the about text, a blank line, the usage, and then each section with a blank
    // line before it.
    std::string text = std::string(command.about) + "\n\n" + usage(sub, prog) + "\n";
    for (const std::string& section : sections) text += "\n" + section;
    return text;
}

std::optional<Sub> subcommand_named(std::string_view word) {
    // Exact names only; the program row is skipped so that its empty name never matches.
    for (const Command& c : std::span(commands).subspan(1))
        if (word == c.name) return c.sub;
    return std::nullopt;
}

// The parser state for one call: the program name and the subcommand whose
// usage line an error shows.
struct Parser {
    std::string prog;
    Sub sub = Sub::top;

    // The usage line shown is that of `sub` when the error is made, so each parser sets `sub`
    // before its words are read.
    ParserExit error(const std::string& message, const std::string& tip = "") const {
        std::string text = "error: " + message + "\n";
        if (!tip.empty()) text += "\n  tip: " + tip + "\n";
        text += "\n";
        text += usage(sub, prog);
        text += "\n\nFor more information, try '--help'.\n";
        // Errors carry a true flag and status 2; help carries a false flag and status 0.
        return {text, true, 2};
    }
    ParserExit help(Sub which) const { return {help_text(which, prog), false, 0}; }

    ParserExit unexpected(std::string_view word) const {
        std::string quoted = "'";
        quoted.append(word).append("'");
        std::string tip;
        // Only under bump does a dash word get the tip to pass it after '--'; e.g. "-1" gives "to
        // pass '-1' as a value, use '-- -1'".
        if (sub == Sub::bump && word.size() > 1 && word[0] == '-')
            tip = "to pass " + quoted + " as a value, use '-- " + std::string(word) + "'";
        return error("unexpected argument " + quoted + " found", tip);
    }

    ParserExit unexpected_value(std::string_view value, std::string_view option) const {
        return error("unexpected value '" + std::string(value) + "' for '" + std::string(option) +
                     "' found; no more were expected");
    }
};

// A lone "-" is not an option, so it can serve as a target or a file.
bool is_option(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

const Switch* switch_named(std::span<const Switch> table, std::string_view name) {
    for (const Switch& s : table)
        if (s.name == name) return &s;
    return nullptr;
}

const Switch* switch_lettered(std::span<const Switch> table, char letter) {
    // The `letter != '\0'` test keeps a NUL byte in the word from matching a long-only switch.
    for (const Switch& s : table)
        if (s.letter == letter && letter != '\0') return &s;
    return nullptr;
}

// Carries out one given switch: help and version end the parse; the flags
// are set in `bump`.
std::optional<ParserExit> act(const Parser& p, const Switch& s, BumpCommand& bump) {
    switch (s.action) {
        case SwitchAction::help: return p.help(p.sub);
        // The version line is the program name as invoked, then qelm_version.
        case SwitchAction::version: return ParserExit{p.prog + " " + qelm_version + "\n", false, 0};
        case SwitchAction::force: bump.force = true; break;
        case SwitchAction::yes: bump.yes = true; break;
        case SwitchAction::allow_dirty: bump.allow_dirty = true; break;
        case SwitchAction::dry_run:
            // A plain --dry-run sets text only when nothing is set yet; a --format value replaces
            // it after the loop.
            if (!bump.dry_run) bump.dry_run = ReportFormat::text;
            break;
    }
    return std::nullopt;
}

// One option word of the current command: "--name", "--name=value", or
// one or more letters ("-fy"), the last of which may be given "=value".
// A value is an error for every switch; so is a switch the command lacks.
std::optional<ParserExit> take_option(const Parser& p, std::string_view word, BumpCommand& bump) {
    std::span<const Switch> table = command_of(p.sub).switches;
    if (word.starts_with("--")) {
        // `name` is the word up to '='; e.g. "--yes=1" gives name "--yes" and value "1", which is
        // an error because no switch takes a value.
        std::string_view name = word.substr(0, word.find('='));
        const Switch* s = switch_named(table, name.substr(2));
        // An unknown name is reported before any value, so "--nope=1" is an unexpected argument
        // '--nope'.
        if (!s) return p.unexpected(name);
        if (name.size() < word.size())
            return p.unexpected_value(word.substr(name.size() + 1), name);
        return act(p, *s, bump);
    }
    // Bundled letters act one at a time: "-fy" sets force, then yes. The first -h or -V returns
    // its output before the letters after it are checked.
    for (std::size_t k = 1; k < word.size(); ++k) {
        std::string option{'-', word[k]};
        const Switch* s = switch_lettered(table, word[k]);
        if (!s) return p.unexpected(option);
        // A value after a letter is reported at that letter: "-f=x" gives an unexpected value 'x'
        // for '-f'.
        if (k + 1 < word.size() && word[k + 1] == '=')
            return p.unexpected_value(word.substr(k + 2), option);
        if (auto done = act(p, *s, bump)) return done;
    }
    return std::nullopt;
}

// The dry run's report format: "--format VALUE" or "--format=VALUE", at
// The first "--" ends the options: it is taken, and every word after it is an argument.
bool takes_double_dash(std::string_view word, bool& options_done) {
    // Only the first "--" counts; any later one is an ordinary word.
    if (options_done || word != "--") return false;
    options_done = true;
    return true;
}

// `args[i]`; `i` moves past the value. Nothing when the word is another one.
std::optional<ParserExit> take_format(const Parser& p, const std::vector<std::string>& args,
                                      std::size_t& i, std::optional<ReportFormat>& format) {
    // "--format=" with nothing after it gives an empty value, which is rejected below; the spaced
    // form takes the next word whatever it is, even one that starts with a dash.
    const std::string_view word = args[i];
    const std::string possible = "\n  [possible values: text, json]";
    std::string value;
    if (word.starts_with("--format=")) {
        value = word.substr(9);
    } else if (i + 1 < args.size()) {
        value = args[++i];
    } else {
        return p.error("a value is required for '--format <FORMAT>' but none was supplied" +
                       possible);
    }
    if (value == "text") format = ReportFormat::text;
    else if (value == "json") format = ReportFormat::json;
    else return p.error("invalid value '" + value + "' for '--format <FORMAT>'" + possible);
    return std::nullopt;
}

bool is_format(std::string_view word) {
    return word == "--format" || word.starts_with("--format=");
}

std::variant<CliCommand, ParserExit> parse_bump(Parser& p, const std::vector<std::string>& args,
                                                std::size_t i) {
    BumpCommand bump;
    std::optional<ReportFormat> format;
    bool have_target = false;
    bool options_done = false;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (takes_double_dash(word, options_done)) continue;
        // --format is checked before the table lookup because it alone takes a value.
        if (!options_done && is_format(word)) {
            if (auto done = take_format(p, args, i, format)) return *done;
            continue;
        }
        if (!options_done && is_option(word)) {
            if (auto done = take_option(p, word, bump)) return *done;
            continue;
        }
        // A second free word is an error, since bump takes one target at most.
        if (have_target) return p.unexpected(word);
        bump.target = std::string(word);
        have_target = true;
    }
    // Both flags are checked after the loop, so their order does not matter: "bump --format json
    // -n" gives a JSON dry run.
    if (format && !bump.dry_run) return p.error("'--format' is for '--dry-run' only");
    if (format) bump.dry_run = format;
    return CliCommand{bump};
}

// `completions SHELL`: the script for one shell.
std::variant<CliCommand, ParserExit> parse_completions(Parser& p,
                                                       const std::vector<std::string>& args,
                                                       std::size_t i) {
    std::optional<Shell> shell;
    // Options go through take_option with a throwaway BumpCommand. A "--" is not special here: it
    // is looked up as a switch with an empty name and rejected.
    BumpCommand unused;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (is_option(word)) {
            if (auto done = take_option(p, word, unused)) return *done;
            continue;
        }
        if (shell) return p.unexpected(word);
        // The shell word may come before or after -h; a second shell word is an error.
        if (word == "bash") shell = Shell::bash;
        else if (word == "zsh") shell = Shell::zsh;
        else if (word == "fish") shell = Shell::fish;
        else return p.error("invalid value '" + std::string(word) +
                            "' for '<SHELL>'\n  [possible values: bash, zsh, fish]");
    }
    if (!shell)
        return p.error("the following required arguments were not provided:\n  <SHELL>");
    return CliCommand{CompletionsCommand{*shell}};
}

// `current` and `config` take nothing but their help switch.
std::variant<CliCommand, ParserExit> parse_plain(Parser& p, const std::vector<std::string>& args,
                                                 std::size_t i, CliCommand command) {
    bool options_done = false;
    BumpCommand unused;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (takes_double_dash(word, options_done)) continue;
        // Any free word, including one after "--", is an error, because these commands take no
        // argument.
        if (options_done || !is_option(word)) return p.unexpected(word);
        if (auto done = take_option(p, word, unused)) return *done;
    }
    return command;
}

// `check [--format text|json]`: the value is the next word or follows "=".
std::variant<CliCommand, ParserExit> parse_check(Parser& p, const std::vector<std::string>& args,
                                                 std::size_t i) {
    CheckCommand check;
    BumpCommand unused;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (word == "--format" || word.starts_with("--format=")) {
            std::optional<std::string_view> value;
            // A size over 8 means "--format=..."; e.g. "--format=json" gives "json", and
            // "--format=" gives an empty value that is rejected below.
            if (word.size() > 8)
                value = word.substr(9);
            else if (i + 1 < args.size())
                value = args[++i];
            if (!value)
                return p.error("a value is required for '--format <FORMAT>' but none was supplied");
            if (*value != "text" && *value != "json")
                return p.error("invalid value '" + std::string(*value) +
                               "' for '--format <FORMAT>'\n  [possible values: text, json]");
            // A later --format replaces an earlier one.
            check.format = *value == "json" ? ReportFormat::json : ReportFormat::text;
            continue;
        }
        // check gives "--" no special meaning: it goes to take_option and is rejected as an
        // unknown switch.
        if (!is_option(word)) return p.unexpected(word);
        if (auto done = take_option(p, word, unused)) return *done;
    }
    return CliCommand{check};
}

// `init [-y]`.
std::variant<CliCommand, ParserExit> parse_init(Parser& p, const std::vector<std::string>& args,
                                                std::size_t i) {
    BumpCommand flags;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (!is_option(word)) return p.unexpected(word);
        if (auto done = take_option(p, word, flags)) return *done;
    }
    // Only `yes` is read; init's table holds just -y and -h, so no other flag can be set.
    return CliCommand{InitCommand{flags.yes}};
}

// `restore [--discard] FILE`.
std::variant<CliCommand, ParserExit> parse_restore(Parser& p, const std::vector<std::string>& args,
                                                   std::size_t i) {
    RestoreCommand restore;
    std::optional<std::string> file;
    bool options_done = false;
    BumpCommand unused;
    for (; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (takes_double_dash(word, options_done)) continue;
        // --discard is handled outside the table, which holds only help; after "--" the same word
        // is taken as the file name.
        if (!options_done && word == "--discard") {
            restore.choice = RestoreChoice::Discard;
            continue;
        }
        if (!options_done && is_option(word)) {
            if (auto done = take_option(p, word, unused)) return *done;
            continue;
        }
        if (file) return p.unexpected(word);
        file = std::string(word);
    }
    if (!file) return p.error("the following required arguments were not provided:\n  <FILE>");
    restore.file = std::move(*file);
    return CliCommand{restore};
}

// `help [COMMAND]`: the help of the program or of the named subcommand.
ParserExit parse_help(Parser& p, const std::vector<std::string>& args, std::size_t i) {
    // A bare "help" shows the program help.
    if (i >= args.size()) return p.help(Sub::top);
    std::string_view word = args[i];
    // help's own help is given only when -h or --help comes right after "help".
    if (word == "--help" || word == "-h") return p.help(Sub::help);
    auto named = subcommand_named(word);
    if (!named) return p.error("unrecognized subcommand '" + std::string(word) + "'");
    if (i + 1 < args.size()) {
        // The error shows the named subcommand's usage; e.g. "help bump x" reports 'x' under
        // bump's usage line.
        p.sub = *named;
        return p.error("unrecognized subcommand '" + args[i + 1] + "'");
    }
    return p.help(*named);
}

}  // namespace

std::variant<CliCommand, ParserExit> parse_command_line(const std::vector<std::string>& args) {
    Parser p{program_name(args)};
    // With no arguments at all, the program help is printed as an error exit with status 2.
    if (args.size() <= 1) return ParserExit{help_text(Sub::top, p.prog), true, 2};
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view word = args[i];
        if (word == "--") {
            // A "--" before any subcommand rejects the next word; with nothing after it, the loop
            // ends and the missing subcommand is reported.
            if (i + 1 < args.size()) return p.unexpected(args[i + 1]);
            break;
        }
        // At top level `sub` is still Sub::top, so only -h and -V are accepted, and either one
        // ends the parse.
        if (is_option(word)) {
            BumpCommand unused;
            if (auto done = take_option(p, word, unused)) return *done;
            continue;
        }
        auto sub = subcommand_named(word);
        if (!sub) return p.error("unrecognized subcommand '" + std::string(word) + "'");
        p.sub = *sub;
        switch (*sub) {
            case Sub::current: return parse_plain(p, args, i + 1, CurrentCommand{});
            case Sub::config: return parse_plain(p, args, i + 1, ConfigCommand{});
            case Sub::bump: return parse_bump(p, args, i + 1);
            case Sub::completions: return parse_completions(p, args, i + 1);
            case Sub::check: return parse_check(p, args, i + 1);
            case Sub::init: return parse_init(p, args, i + 1);
            case Sub::restore: return parse_restore(p, args, i + 1);
            // Only Sub::help reaches the default, because subcommand_named never returns Sub::top.
            default: return parse_help(p, args, i + 1);
        }
    }
    // Every top-level switch ends the parse, so this is reached only when a "--" with no
    // subcommand before it is the last word.
    return p.error("'" + p.prog + "' requires a subcommand but one was not provided");
}

std::variant<LeadingDirectories, ParserExit> take_leading_directories(
    const std::vector<std::string>& args) {
    LeadingDirectories taken;
    // Index 0 is the program name; -C options are taken only while they come first.
    std::size_t i = args.empty() ? 0 : 1;
    for (; i < args.size() && args[i].starts_with("-C"); ++i) {
        // Both "-Cdir" and "-C dir" work; e.g. {"qelm","-C","a","-Cb","bump"} gives directories a
        // and b and rest {"qelm","bump"}.
        if (args[i].size() > 2) {
            taken.directories.push_back(args[i].substr(2));
        } else if (i + 1 < args.size()) {
            taken.directories.push_back(args[++i]);
        } else {
            Parser p{program_name(args)};
            return p.error("a value is required for '-C <DIR>' but none was supplied");
        }
    }
    // The program name stays at the front of `rest`, so `rest` can go to parse_command_line as it
    // is.
    if (!args.empty()) taken.rest.push_back(args[0]);
    taken.rest.insert(taken.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return taken;
}

std::vector<CommandWords> command_words() {
    std::vector<CommandWords> words;
    for (const Command& c : commands) {
        CommandWords entry{std::string(c.name), std::string(c.about), {}};
        // -C is offered only at the top level, because take_leading_directories reads it only
        // before every other word.
        if (c.sub == Sub::top) entry.options.push_back("-C");
        for (const Switch& s : c.switches) {
            entry.options.push_back("--" + std::string(s.name));
            // Hidden switches are listed too; only the letterless ones lack a short word.
            if (s.letter != '\0') entry.options.push_back(std::string{'-', s.letter});
        }
        // Words parsed outside the switch tables are added by hand: --format for bump and check,
        // and --discard for restore.
        if (c.sub == Sub::bump || c.sub == Sub::check) entry.options.push_back("--format");
        if (c.sub == Sub::restore) entry.options.push_back("--discard");
        words.push_back(std::move(entry));
    }
    return words;
}

}  // namespace qelm
