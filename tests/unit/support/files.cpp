/*
 * Filesystem helpers for tests. TempDir makes a private directory, can enter it through a
 * CwdGuard, and on destruction leaves it, restores permissions and deletes it. CwdGuard switches
 * the working directory and switches back. The free functions read and write files in binary,
 * write executable /bin/sh scripts and list a directory's entries.
 */
#include "support/files.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qelm::support {

// The current directory is saved before it is changed, so the destructor can return to it.
CwdGuard::CwdGuard(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }

CwdGuard::~CwdGuard() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if the saved directory is gone.
    fs::current_path(saved_, ec);
}

TempDir::TempDir(Enter enter) {
    std::string pattern = (fs::temp_directory_path() / "qelm-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in `pattern`'s buffer in place, so `pattern` then holds the
    // created path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // canonical resolves a symlinked temporary directory, so paths built from `path_` match what
    // current_path reports.
    path_ = fs::canonical(pattern);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    if (enter == Enter::yes) this->enter();
}

TempDir::~TempDir() {
    // Leaves the directory, through CwdGuard's destructor, before deleting it.
    cwd_.reset();
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Tests may remove permissions. Giving the owner full rights on every directory, without
    // following symlinks, lets remove_all descend into them. Errors are ignored throughout.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const fs::path& relative, std::string_view text) const {
    fs::path path = path_ / relative;
    write_file(path, text);
    return path;
}

fs::path TempDir::mkdir(const fs::path& relative) const {
    fs::path path = path_ / relative;
    fs::create_directories(path);
    return path;
}

// Only the first call creates a CwdGuard, which saves the directory from before any enter. Later
// calls just change directory, so destruction returns to that first saved directory.
void TempDir::enter(const fs::path& relative) {
    fs::path dir = mkdir(relative);
    if (cwd_)
        fs::current_path(dir);
    else
        cwd_.emplace(dir);
}

// An empty .git directory in the project directory.
Project::Project() { fs::create_directory(dir_ / ".git"); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
    // Missing parent directories are created; an existing file is overwritten from the start.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    // Mode 0755, so the script can be run directly through its #!/bin/sh line.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    // Only the names directly in `dir`, without recursion; the set sorts them and drops nothing,
    // since names in one directory are unique.
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

}  // namespace qelm::support
