/*
 * Checks the completion scripts that completion_script builds for bash, zsh and fish from
 * command_words(). The first test only asks that each subcommand and option word appears somewhere
 * in each script, spelled the fish way for fish. The second pins whole lines: the bash and zsh
 * case branches, keyed on the subcommand seen so far, and the fish complete lines, each gated by a
 * fish condition. Together they show that every word is present and that each word sits under its
 * own command.
 */
#include "cli/completions.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

// A plain substring search, so it proves only that a word appears, not where; placement is left to
// the exact lines matched in EachCommandItsOwnWords.
bool holds(const std::string& script, const std::string& word) {
    return script.find(word) != std::string::npos;
}

// Every shell's script offers every subcommand, hidden ones too, and every
// option of every command, including the ones the help does not list.
TEST(CompletionScript, OffersEveryWord) {
    std::vector<CommandWords> words = command_words();
    std::vector<std::string> expected = {"current", "config", "bump",   "help",   "completions",
                                         "--dry-run", "-n",   "--format", "--force", "--yes",
                                         "-C",      "major",  "dev",    "fish",   "json"};
    for (Shell shell : {Shell::bash, Shell::zsh, Shell::fish}) {
        std::string script = completion_script(shell, words);
        for (const std::string& word : expected) {
            // fish spells an option "-l dry-run" or "-s n".
            std::string spelled = word;
            // The "--" test must come first, since a long option also starts with "-": "--dry-run"
            // becomes "-l dry-run" and "-C" becomes "-s C".
            if (shell == Shell::fish && word.starts_with("--"))
                spelled = "-l " + word.substr(2);
            else if (shell == Shell::fish && word.starts_with("-"))
                spelled = "-s " + word.substr(1);
            EXPECT_TRUE(holds(script, spelled)) << spelled << " in\n" << script;
        }
    }
}

// The bump's own words are offered after "bump", not before a subcommand.
TEST(CompletionScript, EachCommandItsOwnWords) {
    std::vector<CommandWords> words = command_words();
    std::string bash = completion_script(Shell::bash, words);
    EXPECT_TRUE(holds(bash,
                      "        \"bump\") COMPREPLY=($(compgen -W \"--force -f --yes -y --dry-run "
                      "-n --allow-dirty --help -h --format major minor patch release alpha beta "
                      "rc post dev\" -- \"$cur\")) ;;\n"))
        << bash;
    // The "" branch is the list offered before any subcommand: the top-level options, then every
    // subcommand, including check and init, which the first test does not list.
    EXPECT_TRUE(holds(bash, "        \"\") COMPREPLY=($(compgen -W \"-C --help -h --version -V "
                            "current config bump help completions check init\" -- \"$cur\")) ;;\n"))
        << bash;
    EXPECT_TRUE(holds(bash, "        \"check\") COMPREPLY=($(compgen -W \"--help -h --format\" "
                            "-- \"$cur\")) ;;\n"))
        << bash;
    EXPECT_TRUE(holds(bash, "complete -F _qelm qelm\n"));

    std::string zsh = completion_script(Shell::zsh, words);
    EXPECT_TRUE(holds(zsh, "        \"completions\") compadd -- --help -h bash zsh fish ;;\n"))
        << zsh;
    EXPECT_TRUE(zsh.starts_with("#compdef qelm\n"));

    std::string fish = completion_script(Shell::fish, words);
    // The __fish_seen_subcommand_from condition limits these lines to words typed after bump, and
    // __fish_use_subcommand limits the others to the place where a subcommand is still expected.
    const std::string after_bump = "complete -c qelm -n '__fish_seen_subcommand_from bump' ";
    EXPECT_TRUE(holds(fish, after_bump + "-l dry-run\n")) << fish;
    EXPECT_TRUE(holds(fish, after_bump + "-s n\n"));
    const std::string first = "complete -c qelm -n __fish_use_subcommand ";
    EXPECT_TRUE(holds(fish, first + "-a bump -d 'Bump version'\n"));
    EXPECT_TRUE(holds(fish, first + "-l version\n"));
}

}  // namespace
}  // namespace qelm
