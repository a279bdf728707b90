/*
 * Runs `init`. It refuses when any configuration source already exists. It reads the candidate
 * version files from the git root, or from the current directory outside git, and builds a
 * proposal. It renders the proposal, checks that it reads back and prints it. It asks before
 * writing unless told yes, then creates qelm.toml without replacing anything. Missing files and
 * unreadable directories are skipped, so the proposal sees only what can be read.
 */
#include "init/run_init.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_read.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "config/load.hpp"
#include "init/create_file.hpp"
#include "init/propose.hpp"
#include "init/proposal_toml.hpp"
#include "init/version_pointer.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

constexpr const char* python_version_files[] = {"__init__.py", "_version.py", "__about__.py"};

void read_into(const fs::path& root, const std::string& name, std::vector<ProjectFile>& files) {
    // A file that cannot be read is left out; the path stays relative to root, which is how
    // propose_config looks files up.
    if (auto text = read_text_file(root / name)) files.push_back({name, std::move(*text)});
}

// The package folders at the top and under src/, not hidden.
std::vector<std::string> package_dirs(const fs::path& root) {
    std::vector<std::string> dirs;
    for (const char* base : {"", "src/"}) {
        std::error_code error;
        // The error_code overloads keep a missing src/ or an unreadable directory from throwing;
        // such a directory just adds nothing.
        for (const auto& entry : fs::directory_iterator(root / base, error)) {
            std::string name = entry.path().filename().string();
            std::error_code is_dir_error;
            if (!name.starts_with(".") && entry.is_directory(is_dir_error))
                dirs.push_back(base + name);
        }
    }
    // Sorting makes the read order, and so the proposal, independent of the order the directory
    // listing gives.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

std::vector<ProjectFile> read_project(const fs::path& root) {
    std::vector<ProjectFile> files;
    for (const char* name : version_manifests) read_into(root, name, files);
    for (const char* name : version_holders) read_into(root, name, files);
    for (const std::string& dir : package_dirs(root))
        for (const char* name : python_version_files) read_into(root, dir + "/" + name, files);
    // Then the modules and files pyproject.toml says the version is in.
    if (!files.empty() && files.front().path == "pyproject.toml") {
        // Copied, because read_into below appends to files and may reallocate, which would leave a
        // reference to front() dangling.
        std::string pyproject = files.front().text;
        for (const VersionPointer& pointer : version_pointers(pyproject))
            read_into(root, pointer.path, files);
    }
    return files;
}

// A configuration anywhere a source is looked for, usable or not.
std::optional<std::string> existing_configuration() {
    for (const SourceReport& source : explain_sources()) {
        SourceState state = source.reading.state;
        // A qelm.toml counts in every state but absent, even when unusable; other sources count
        // only in the states listed.
        bool exists = source.name == "qelm.toml" ? state != SourceState::absent
                                                 : state == SourceState::used ||
                                                       state == SourceState::shadowed ||
                                                       state == SourceState::invalid_record;
        if (exists) return source.path->string();
    }
    return std::nullopt;
}

// One answer line from standard input: yes only for "y" or "yes".
bool confirmed() {
    out("Write qelm.toml? [y/N] ");
    flush_out();
    std::string answer;
    char c = 0;
    for (;;) {
        // One byte at a time straight from the descriptor, stopping at the line break, so nothing
        // past the answer's line is consumed; end of input or an error ends the answer, and an
        // empty answer means no.
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        answer += c;
    }
    // A carriage return from a CRLF line is dropped, so "y\r" still counts.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (!::isatty(STDIN_FILENO)) out("\n");  // the answer was not echoed
    return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

int run_init(bool yes) {
    if (auto existing = existing_configuration()) {
        err("Error: A configuration already exists in " + terminal_text(*existing) +
            "; init never replaces one (qelm check explains it)\n");
        return 1;
    }
    std::error_code error;
    auto git_root = find_git_root();
    // Outside git, the current directory is the root; if it cannot be had, error is set and the
    // root is an empty path.
    fs::path root = git_root.value_or(fs::current_path(error));
    auto proposal = propose_config(read_project(root),
                                   git_root ? GitPlace::repository : GitPlace::outside);
    if (!proposal) {
        err("Error: " + terminal_text(proposal.error()) + "\n");
        return 1;
    }
    fs::path target = root / "qelm.toml";
    std::string text = proposal_toml(*proposal);
    // The check runs before anything is shown, so a text the reader would misread is never offered
    // or written.
    if (auto read = read_back(text, proposal_config(*proposal)); !read) {
        err("Error: " + terminal_text(read.error()) + "; nothing written\n");
        return 1;
    }
    out("Found version " + terminal_text(proposal->version) + " in " +
        terminal_text(proposal->version_source) + ".\n");
    if (!git_root) out("Not inside a git repository: no git steps are proposed.\n");
    out("Proposed " + terminal_text(target.string()) + ":\n\n" + terminal_text(text) + "\n");
    if (!yes && !confirmed()) {
        out("Nothing written.\n");
        return 0;
    }
    // create_new_file fails rather than overwrite, so a qelm.toml made since the first check stays
    // as it is and is reported as an error.
    if (auto created = create_new_file(target, text); !created) {
        err("Error: Failed to write " + terminal_text(target.string()) + ": " + created.error() +
            "\n");
        return 1;
    }
    out("Wrote " + terminal_text(target.string()) + ".\n");
    return 0;
}

}  // namespace qelm
