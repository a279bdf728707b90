// Throwaway directory trees, captured standard output and forked children for
// the bump tests that touch real files.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "common/output.hpp"

namespace qelm::bump_test {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory under /tmp, open to every user (so a child that dropped
// its privileges can work in it), removed with all it holds.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qelm-bump-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        fs::permissions(path_, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rest) const { return path_ / rest; }

private:
    fs::path path_;
};

// Works in `dir` until destroyed, then returns to where it was.
class InDirectory {
public:
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    ~InDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// A project root: a directory holding `.git`, worked in until destroyed.
class Project {
public:
    Project() : cwd_((fs::create_directory(dir_ / ".git"), dir_.path())) {}
    const fs::path& root() const { return dir_.path(); }
    fs::path operator/(const fs::path& rest) const { return dir_ / rest; }

private:
    TempDir dir_;
    InDirectory cwd_;
};

// What `run` printed through out().
inline std::string capture_stdout(const std::function<void()>& run) {
    flush_out();
    char name[] = "/tmp/qelm-stdout-XXXXXX";
    int file = ::mkstemp(name);
    ::unlink(name);
    int saved = ::dup(1);
    ::dup2(file, 1);
    run();
    flush_out();
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    char buffer[4096];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(file);
    return text;
}

// Runs `run` in a forked child (after `prepare`) and returns the text it
// produced; a child that crashed gives "child failed".
inline std::string in_child(const std::function<void()>& prepare,
                            const std::function<std::string()>& run) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        prepare();
        std::string text = run();
        flush_out();
        ssize_t ignored = ::write(pipe_fds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

// For a forked child: gives up root, so that file permissions apply to it.
inline void drop_root() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(3);
}

}  // namespace qelm::bump_test
