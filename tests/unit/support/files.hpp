// Throwaway directories and files for the unit tests: a temporary directory
// (optionally worked in), a working-directory guard, and whole-file reads
// and writes.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qelm::support {

namespace fs = std::filesystem;

// Works in `dir` until destroyed, then returns to where it was.
class CwdGuard {
public:
    explicit CwdGuard(const fs::path& dir);
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;
    ~CwdGuard();

private:
    fs::path saved_;
};

enum class Enter { no, yes };

// A fresh directory under the system's temporary directory, by its canonical
// path (so it compares equal to what getcwd and git report), open to every
// user for reading (so a child that gave up root can work in it), removed
// with all it holds, even read-only directories. With Enter::yes it is the
// working directory until destroyed.
class TempDir {
public:
    explicit TempDir(Enter enter = Enter::no);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rest) const { return path_ / rest; }

    // Writes `text` to `relative` (parents created) and returns the full path.
    fs::path write(const fs::path& relative, std::string_view text) const;
    // Creates `relative` with its parents and returns the full path.
    fs::path mkdir(const fs::path& relative) const;
    // Works in `relative` (created if need be) until the directory is destroyed.
    void enter(const fs::path& relative = {});

private:
    fs::path path_;
    std::optional<CwdGuard> cwd_;  // destroyed before the directory is removed
};

// A project root: a temporary directory holding `.git`, worked in.
class Project {
public:
    Project();
    const fs::path& root() const { return dir_.path(); }
    fs::path operator/(const fs::path& rest) const { return dir_ / rest; }

private:
    TempDir dir_{Enter::yes};
};

std::string read_file(const fs::path& path);
// Creates the parent directories, then the file, replacing what it held.
void write_file(const fs::path& path, std::string_view bytes);
// An executable /bin/sh script with `body` after the "#!/bin/sh" line.
void write_script(const fs::path& path, const std::string& body);
// The names in `dir`, without "." and "..".
std::set<std::string> entries(const fs::path& dir);

}  // namespace qelm::support
