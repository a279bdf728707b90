/*
 * Tests parse_command_line, which returns either a CliCommand holding one subcommand's settings or
 * a ParserExit carrying the text to print, whether it goes to standard error, and the exit status.
 * The helpers exit_of and bump_of unwrap those results and record a non-fatal failure when the
 * other alternative comes back. Help, version and error texts are compared whole, so any wording
 * change shows up here. The last test covers take_leading_directories, which strips leading -C
 * options from the words before parsing.
 */
#include "cli/cli.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace qelm {
namespace {

using Args = std::vector<std::string>;

// Returns a default ParserExit when parsing yields a command, so the caller's comparisons still
// run and report field-by-field mismatches after the recorded failure.
ParserExit exit_of(const Args& args) {
    auto parsed = parse_command_line(args);
    EXPECT_TRUE(std::holds_alternative<ParserExit>(parsed));
    if (auto* e = std::get_if<ParserExit>(&parsed)) return *e;
    return {};
}

// Unwraps two levels, the result variant and then the CliCommand variant, falling back to a
// default BumpCommand when either holds the wrong alternative.
BumpCommand bump_of(const Args& args) {
    auto parsed = parse_command_line(args);
    auto* command = std::get_if<CliCommand>(&parsed);
    EXPECT_NE(command, nullptr);
    if (!command) return {};
    auto* bump = std::get_if<BumpCommand>(command);
    EXPECT_NE(bump, nullptr);
    return bump ? *bump : BumpCommand{};
}

// The completions subcommand is accepted but absent from this list;
// CompletionsIsHiddenYetHasItsHelp checks that against this same text.
const std::string program_help =
    "A version management tool\n"
    "\n"
    "Usage: qelm <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  current  Show current version\n"
    "  config   Show full config\n"
    "  bump     Bump version\n"
    "  help     Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n";

// The dry-run, format and allow-dirty options are taken by bump yet not listed here; later tests
// compare against this text to pin that.
const std::string bump_help =
    "Bump version\n"
    "\n"
    "Usage: qelm bump [OPTIONS] [TARGET]\n"
    "\n"
    "Arguments:\n"
    "  [TARGET]  Version component (major, minor, patch) or explicit version (e.g. 1.2.3) "
    "[default: patch]\n"
    "\n"
    "Options:\n"
    "  -f, --force  Force git operations (tag, push)\n"
    "  -y, --yes    Skip interactive TUI and apply all changes\n"
    "  -h, --help   Print help\n";

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    struct Case {
        const char* name;
        Args args;
        std::string text;
    };
    // Version takes the program name from the last part of the first word, splitting on both '/'
    // and '\\', so 'C:\\tools\\qelm.exe' prints 'qelm.exe'. -V wins over a following subcommand,
    // and an h inside combined switches such as -fh still shows help.
    const Case cases[] = {
        {"long_help", {"qelm", "--help"}, program_help},
        {"short_help", {"/usr/bin/qelm", "-h"}, program_help},
        {"help_subcommand", {"qelm", "help"}, program_help},
        {"bump_help", {"qelm", "bump", "--help"}, bump_help},
        {"help_bump", {"qelm", "help", "bump"}, bump_help},
        {"bump_help_after_switch", {"qelm", "bump", "-fh"}, bump_help},
        {"current_help",
         {"qelm", "current", "-h"},
         "Show current version\n\nUsage: qelm current\n\nOptions:\n  -h, --help  Print help\n"},
        {"config_help",
         {"qelm", "help", "config"},
         "Show full config\n\nUsage: qelm config\n\nOptions:\n  -h, --help  Print help\n"},
        {"version", {"qelm", "--version"}, "qelm 0.1.6\n"},
        {"short_version", {"./bin/qelm", "-V", "current"}, "qelm 0.1.6\n"},
        {"windows_path", {"C:\\tools\\qelm.exe", "-V"}, "qelm.exe 0.1.6\n"},
    };
    for (const auto& c : cases) {
        ParserExit e = exit_of(c.args);
        EXPECT_EQ(e.text, c.text) << c.name;
        EXPECT_FALSE(e.to_stderr) << c.name;
        EXPECT_EQ(e.status, 0) << c.name;
    }
}

// An empty word list, with no program name at all, is treated like a bare program name.
TEST(CommandLine, NoWordsShowHelpOnStandardErrorWithStatusTwo) {
    for (const Args& args : {Args{"qelm"}, Args{}}) {
        ParserExit e = exit_of(args);
        EXPECT_EQ(e.text, program_help);
        EXPECT_TRUE(e.to_stderr);
        EXPECT_EQ(e.status, 2);
    }
}

TEST(CommandLine, ParseErrorsNameTheProblemShowUsageAndHint) {
    struct Case {
        const char* name;
        Args args;
        std::string text;
    };
    // Each error is the message, then the usage of the command being parsed, then this hint. In
    // these cases the tip about '--' appears only for the single-dash words '-x' and '-1', and a
    // negative number is read as an option, not a target.
    const std::string hint = "\n\nFor more information, try '--help'.\n";
    const Case cases[] = {
        {"unknown_subcommand",
         {"qelm", "bogus"},
         "error: unrecognized subcommand 'bogus'\n\nUsage: qelm <COMMAND>" + hint},
        {"unknown_option",
         {"qelm", "bump", "-x"},
         "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n"
         "\nUsage: qelm bump [OPTIONS] [TARGET]" +
             hint},
        {"negative_number_is_an_option",
         {"qelm", "bump", "-1"},
         "error: unexpected argument '-1' found\n\n  tip: to pass '-1' as a value, use '-- -1'\n"
         "\nUsage: qelm bump [OPTIONS] [TARGET]" +
             hint},
        {"value_for_switch",
         {"qelm", "bump", "--yes=1"},
         "error: unexpected value '1' for '--yes' found; no more were expected\n\n"
         "Usage: qelm bump [OPTIONS] [TARGET]" +
             hint},
        {"extra_word",
         {"qelm", "bump", "minor", "major"},
         "error: unexpected argument 'major' found\n\nUsage: qelm bump [OPTIONS] [TARGET]" + hint},
        {"subcommand_has_no_version",
         {"qelm", "current", "--version"},
         "error: unexpected argument '--version' found\n\nUsage: qelm current" + hint},
        {"config_takes_no_word",
         {"qelm", "config", "x"},
         "error: unexpected argument 'x' found\n\nUsage: qelm config" + hint},
        {"missing_subcommand",
         {"qelm", "--"},
         "error: 'qelm' requires a subcommand but one was not provided\n\nUsage: qelm <COMMAND>" +
             hint},
        {"unknown_top_option",
         {"qelm", "--verbose"},
         "error: unexpected argument '--verbose' found\n\nUsage: qelm <COMMAND>" + hint},
        {"help_for_unknown",
         {"qelm", "help", "nope"},
         "error: unrecognized subcommand 'nope'\n\nUsage: qelm help [COMMAND]..." + hint},
    };
    for (const auto& c : cases) {
        ParserExit e = exit_of(c.args);
        EXPECT_EQ(e.text, c.text) << c.name;
        EXPECT_TRUE(e.to_stderr) << c.name;
        EXPECT_EQ(e.status, 2) << c.name;
    }
}

// A switch takes no value, whichever spelling it is given in and whichever
// command it belongs to; help and version are no exception.
TEST(CommandLine, AValueGivenToASwitchIsAParseError) {
    struct Case {
        const char* name;
        Args args;
        std::string option;
        std::string usage;
    };
    const Case cases[] = {
        {"short_version", {"qelm", "-V=1"}, "-V", "qelm <COMMAND>"},
        {"long_version", {"qelm", "--version=1"}, "--version", "qelm <COMMAND>"},
        {"short_help", {"qelm", "-h=1"}, "-h", "qelm <COMMAND>"},
        {"long_help", {"qelm", "--help=1"}, "--help", "qelm <COMMAND>"},
        {"bump_short_help", {"qelm", "bump", "-h=1"}, "-h", "qelm bump [OPTIONS] [TARGET]"},
        {"bump_long_help", {"qelm", "bump", "--help=1"}, "--help", "qelm bump [OPTIONS] [TARGET]"},
        {"bump_help_after_switch", {"qelm", "bump", "-fh=1"}, "-h", "qelm bump [OPTIONS] [TARGET]"},
        {"bump_short_force", {"qelm", "bump", "-f=1"}, "-f", "qelm bump [OPTIONS] [TARGET]"},
        {"bump_short_yes", {"qelm", "bump", "-y=1"}, "-y", "qelm bump [OPTIONS] [TARGET]"},
        {"current_short_help", {"qelm", "current", "-h=1"}, "-h", "qelm current"},
        {"current_long_help", {"qelm", "current", "--help=1"}, "--help", "qelm current"},
        {"config_short_help", {"qelm", "config", "-h=1"}, "-h", "qelm config"},
    };
    // The message names the switch that took the value, so '-fh=1' names '-h', the last letter of
    // the combination.
    for (const auto& c : cases) {
        ParserExit e = exit_of(c.args);
        EXPECT_EQ(e.text, "error: unexpected value '1' for '" + c.option +
                              "' found; no more were expected\n\nUsage: " + c.usage +
                              "\n\nFor more information, try '--help'.\n")
            << c.name;
        EXPECT_TRUE(e.to_stderr) << c.name;
        EXPECT_EQ(e.status, 2) << c.name;
    }
}

TEST(CommandLine, BumpWordsAndSwitches) {
    struct Case {
        const char* name;
        Args args;
        std::string target;
        bool force;
        bool yes;
    };
    // The target is any word, unchecked by the parser: empty text, a leading space and a lone '-'
    // are all kept, '--' lets '-x' through as a target, and switches may come before or after it.
    // With no word the target is 'patch'.
    const Case cases[] = {
        {"defaults", {"qelm", "bump"}, "patch", false, false},
        {"combined_switches", {"qelm", "bump", "-fy", "minor"}, "minor", true, true},
        {"long_switches_after_target",
         {"qelm", "bump", "2.0.0", "--yes", "--force"},
         "2.0.0",
         true,
         true},
        {"double_dash_ends_options", {"qelm", "bump", "--", "-x"}, "-x", false, false},
        {"lone_hyphen_is_a_word", {"qelm", "bump", "-"}, "-", false, false},
        {"any_text", {"qelm", "bump", " Major"}, " Major", false, false},
        {"empty_text", {"qelm", "bump", ""}, "", false, false},
    };
    for (const auto& c : cases) {
        BumpCommand b = bump_of(c.args);
        EXPECT_EQ(b.target, c.target) << c.name;
        EXPECT_EQ(b.force, c.force) << c.name;
        EXPECT_EQ(b.yes, c.yes) << c.name;
    }
}

TEST(CommandLine, PlainSubcommands) {
    auto current = parse_command_line({"qelm", "current"});
    ASSERT_TRUE(std::holds_alternative<CliCommand>(current));
    EXPECT_TRUE(std::holds_alternative<CurrentCommand>(std::get<CliCommand>(current)));
    auto config = parse_command_line({"qelm", "config"});
    ASSERT_TRUE(std::holds_alternative<CliCommand>(config));
    EXPECT_TRUE(std::holds_alternative<ConfigCommand>(std::get<CliCommand>(config)));
}

// The dry run's switches: hidden from the bump help, whose text stays as it
// is (BumpHelp above), yet taken in every spelling.
TEST(CommandLine, DryRunAndItsFormat) {
    struct Case {
        const char* name;
        Args args;
        std::optional<ReportFormat> dry_run;
        std::string target;
    };
    // dry_run stays empty without -n or --dry-run and holds text unless --format says otherwise.
    // --format takes its value as the next word or after '=', may come before -n, and after '--'
    // is just the target.
    const Case cases[] = {
        {"none", {"qelm", "bump", "-y"}, std::nullopt, "patch"},
        {"long", {"qelm", "bump", "--dry-run", "minor"}, ReportFormat::text, "minor"},
        {"short_combined", {"qelm", "bump", "-fn", "major"}, ReportFormat::text, "major"},
        {"json_after", {"qelm", "bump", "-n", "--format", "json"}, ReportFormat::json, "patch"},
        {"json_before", {"qelm", "bump", "--format=json", "-n", "1.2.3"}, ReportFormat::json,
         "1.2.3"},
        {"text", {"qelm", "bump", "--format", "text", "--dry-run"}, ReportFormat::text, "patch"},
        {"after_double_dash_a_target",
         {"qelm", "bump", "-n", "--", "--format"},
         ReportFormat::text,
         "--format"},
    };
    for (const auto& c : cases) {
        BumpCommand b = bump_of(c.args);
        EXPECT_EQ(b.dry_run, c.dry_run) << c.name;
        EXPECT_EQ(b.target, c.target) << c.name;
    }
}

// --allow-dirty is taken only in its long form and only by bump; the help
// stays as it is.
TEST(CommandLine, AllowDirty) {
    EXPECT_TRUE(bump_of({"qelm", "bump", "-y", "--allow-dirty", "minor"}).allow_dirty);
    EXPECT_FALSE(bump_of({"qelm", "bump", "-y", "minor"}).allow_dirty);
    // Only the exit status is checked here, not the message.
    auto check = parse_command_line({"qelm", "check", "--allow-dirty"});
    ASSERT_TRUE(std::holds_alternative<ParserExit>(check));
    EXPECT_EQ(std::get<ParserExit>(check).status, 2);
}

TEST(CommandLine, NewWordsParseErrors) {
    struct Case {
        const char* name;
        Args args;
        std::string first_lines;
        std::string usage;
    };
    // --format is refused without a dry run, yet json_before shows it may precede -n, so the
    // pairing is judged over the whole command rather than where --format appears. A missing or
    // unknown value lists the possible values.
    const Case cases[] = {
        {"format_without_dry_run",
         {"qelm", "bump", "--format", "json"},
         "error: '--format' is for '--dry-run' only\n",
         "qelm bump [OPTIONS] [TARGET]"},
        {"format_unknown",
         {"qelm", "bump", "-n", "--format=yaml"},
         "error: invalid value 'yaml' for '--format <FORMAT>'\n  [possible values: text, json]\n",
         "qelm bump [OPTIONS] [TARGET]"},
        {"format_missing",
         {"qelm", "bump", "-n", "--format"},
         "error: a value is required for '--format <FORMAT>' but none was supplied\n"
         "  [possible values: text, json]\n",
         "qelm bump [OPTIONS] [TARGET]"},
        {"dry_run_value",
         {"qelm", "bump", "--dry-run=1"},
         "error: unexpected value '1' for '--dry-run' found; no more were expected\n",
         "qelm bump [OPTIONS] [TARGET]"},
        {"completions_without_shell",
         {"qelm", "completions"},
         "error: the following required arguments were not provided:\n  <SHELL>\n",
         "qelm completions <SHELL>"},
        {"completions_unknown_shell",
         {"qelm", "completions", "tcsh"},
         "error: invalid value 'tcsh' for '<SHELL>'\n  [possible values: bash, zsh, fish]\n",
         "qelm completions <SHELL>"},
        {"completions_two_shells",
         {"qelm", "completions", "bash", "zsh"},
         "error: unexpected argument 'zsh' found\n",
         "qelm completions <SHELL>"},
        {"program_option_with_value",
         {"qelm", "--version=1"},
         "error: unexpected value '1' for '--version' found; no more were expected\n",
         "qelm <COMMAND>"},
    };
    // Unlike the earlier error tests, only text and status are compared, not to_stderr.
    for (const auto& c : cases) {
        ParserExit e = exit_of(c.args);
        EXPECT_EQ(e.text, c.first_lines + "\nUsage: " + c.usage +
                              "\n\nFor more information, try '--help'.\n")
            << c.name;
        EXPECT_EQ(e.status, 2) << c.name;
    }
}

// completions parses into a CompletionsCommand holding a Shell. Its help is reachable through both
// --help and 'help completions', though the program help never lists it.
TEST(CommandLine, CompletionsIsHiddenYetHasItsHelp) {
    auto parsed = parse_command_line({"qelm", "completions", "fish"});
    ASSERT_TRUE(std::holds_alternative<CliCommand>(parsed));
    auto* command = std::get_if<CompletionsCommand>(&std::get<CliCommand>(parsed));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shell, Shell::fish);
    const std::string help =
        "Print a shell completion script for qelm\n"
        "\n"
        "Usage: qelm completions <SHELL>\n"
        "\n"
        "Arguments:\n"
        "  <SHELL>  bash, zsh or fish\n"
        "\n"
        "Options:\n"
        "  -h, --help  Print help\n";
    for (const Args& args :
         {Args{"qelm", "completions", "--help"}, Args{"qelm", "help", "completions"}})
        EXPECT_EQ(exit_of(args).text, help);
    EXPECT_EQ(exit_of({"qelm", "--help"}).text, program_help);
}

TEST(CommandLine, LeadingDirectories) {
    struct Case {
        const char* name;
        Args args;
        std::vector<std::string> directories;
        Args rest;
    };
    // Only -C options directly after the program name are taken, and later ones stay in rest
    // untouched. The value may be attached ('-Csub') or be the next word, even one that looks like
    // an option or is empty, and several are kept in order.
    const Case cases[] = {
        {"none", {"qelm", "bump", "-C"}, {}, {"qelm", "bump", "-C"}},
        {"one", {"qelm", "-C", "sub", "current"}, {"sub"}, {"qelm", "current"}},
        {"attached", {"qelm", "-Csub", "current"}, {"sub"}, {"qelm", "current"}},
        {"several_in_order",
         {"qelm", "-C", "a", "-C", "b", "--version"},
         {"a", "b"},
         {"qelm", "--version"}},
        {"a_directory_named_like_an_option", {"qelm", "-C", "-y"}, {"-y"}, {"qelm"}},
        {"empty", {"qelm", "-C", "", "config"}, {""}, {"qelm", "config"}},
        {"no_words", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto taken = take_leading_directories(c.args);
        auto* leading = std::get_if<LeadingDirectories>(&taken);
        ASSERT_NE(leading, nullptr) << c.name;
        EXPECT_EQ(leading->directories, c.directories) << c.name;
        EXPECT_EQ(leading->rest, c.rest) << c.name;
    }
    // When the first word after the program name is not -C, everything is left to the parser. A
    // trailing -C with no value is an error whose usage names 'qelm' although the program word is
    // '/bin/qelm'.
    auto missing = take_leading_directories({"qelm", "bump", "x"});
    EXPECT_TRUE(std::holds_alternative<LeadingDirectories>(missing));
    missing = take_leading_directories({"/bin/qelm", "-C"});
    auto* e = std::get_if<ParserExit>(&missing);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text,
              "error: a value is required for '-C <DIR>' but none was supplied\n\n"
              "Usage: qelm <COMMAND>\n\nFor more information, try '--help'.\n");
    EXPECT_EQ(e->status, 2);
}

}  // namespace
}  // namespace qelm
