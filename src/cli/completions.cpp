#include "cli/completions.hpp"

#include <utility>

namespace qelm {
namespace {

constexpr const char* bump_targets = "major minor patch release alpha beta rc post dev";
constexpr const char* shells = "bash zsh fish";

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The words a command takes besides its options.
std::string arguments_of(const std::string& command, const std::vector<CommandWords>& words) {
    if (command == "bump") return bump_targets;
    if (command == "completions") return shells;
    if (command != "help") return "";
    std::vector<std::string> names;
    for (const CommandWords& w : words)
        if (!w.name.empty()) names.push_back(w.name);
    return joined(names);
}

// The first word after the program and its -C options that is no option: the
// subcommand, or empty before it. The same loop in bash and zsh.
constexpr const char* find_command = R"(    local i command=""
    for ((i = FIRST; i < LAST; i++)); do
        case "${WORDS[i]}" in
            -C) ((i++)) ;;
            -*) ;;
            *) command="${WORDS[i]}"; break ;;
        esac
    done
)";

std::string command_loop(const std::string& first, const std::string& last,
                         const std::string& array) {
    std::string loop = find_command;
    const std::pair<std::string, std::string> names[] = {
        {"FIRST", first}, {"LAST", last}, {"WORDS", array}};
    for (const auto& [name, value] : names)
        for (std::size_t at = loop.find(name); at != std::string::npos;
             at = loop.find(name, at + value.size()))
            loop.replace(at, name.size(), value);
    return loop;
}

// The case arms: one per command, the program's own (no command yet) first.
std::string case_arms(const std::vector<CommandWords>& words, const std::string& before,
                      const std::string& after) {
    std::string arms;
    for (const CommandWords& w : words) {
        std::vector<std::string> all = w.options;
        if (w.name.empty())
            for (const CommandWords& c : words)
                if (!c.name.empty()) all.push_back(c.name);
        std::string arguments = arguments_of(w.name, words);
        if (!arguments.empty()) all.push_back(arguments);
        arms += "        \"" + w.name + "\") " + before + joined(all) + after + " ;;\n";
    }
    return arms;
}

// How bash and zsh spell the parts of the one completion function they share.
struct FunctionShell {
    const char* head;        // up to and with "_qelm() {\n" and its first lines
    const char* first_word;  // index of the first word after the program
    const char* cursor;      // index of the word being completed
    const char* words;       // the array of words
    const char* previous;    // the word before the cursor
    const char* directories;
    const char* formats;
    const char* offer_before;  // around the words offered in each arm
    const char* offer_after;
    const char* tail;
};

const FunctionShell bash = {
    "# bash completion for qelm: source <(qelm completions bash)\n"
    "_qelm() {\n"
    "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n",
    "1",
    "COMP_CWORD",
    "COMP_WORDS",
    "$prev",
    "COMPREPLY=($(compgen -d -- \"$cur\"))",
    "COMPREPLY=($(compgen -W \"text json\" -- \"$cur\"))",
    "COMPREPLY=($(compgen -W \"",
    "\" -- \"$cur\"))",
    "complete -F _qelm qelm\n",
};

const FunctionShell zsh = {
    "#compdef qelm\n"
    "# zsh completion for qelm: source <(qelm completions zsh), after compinit\n"
    "_qelm() {\n",
    "2",
    "CURRENT",
    "words",
    "${words[CURRENT-1]}",
    "_files -/",
    "compadd -- text json",
    "compadd -- ",
    "",
    "compdef _qelm qelm\n",
};

std::string function_script(const FunctionShell& shell, const std::vector<CommandWords>& words) {
    return std::string(shell.head) + command_loop(shell.first_word, shell.cursor, shell.words) +
           "    case \"" + shell.previous + "\" in\n" +
           "        -C) " + shell.directories + "; return ;;\n" +
           "        --format) " + shell.formats + "; return ;;\n" +
           "    esac\n"
           "    case \"$command\" in\n" +
           case_arms(words, shell.offer_before, shell.offer_after) +
           "    esac\n"
           "}\n" +
           shell.tail;
}

// fish: one line per word, each under the condition of its command.
std::string fish_script(const std::vector<CommandWords>& words) {
    std::string script =
        "# fish completion for qelm: qelm completions fish | source\n"
        "complete -c qelm -f\n"
        "complete -c qelm -n __fish_use_subcommand -s C -x -a '(__fish_complete_directories)'\n"
        "complete -c qelm -l format -x -a 'text json'\n";
    for (const CommandWords& w : words) {
        std::string condition = w.name.empty() ? "__fish_use_subcommand"
                                               : "'__fish_seen_subcommand_from " + w.name + "'";
        if (!w.name.empty())
            script += "complete -c qelm -n __fish_use_subcommand -a " + w.name + " -d '" +
                      w.about + "'\n";
        for (const std::string& option : w.options) {
            if (option == "-C" || option == "--format") continue;
            std::string flag = option.starts_with("--") ? "-l " + option.substr(2)
                                                        : "-s " + option.substr(1);
            script += "complete -c qelm -n " + condition + " " + flag + "\n";
        }
        std::string arguments = arguments_of(w.name, words);
        if (!w.name.empty() && !arguments.empty())
            script += "complete -c qelm -n " + condition + " -a '" + arguments + "'\n";
    }
    return script;
}

}  // namespace

std::string completion_script(Shell shell, const std::vector<CommandWords>& words) {
    switch (shell) {
        case Shell::bash: return function_script(bash, words);
        case Shell::zsh: return function_script(zsh, words);
        case Shell::fish: return fish_script(words);
    }
    return {};
}

}  // namespace qelm
