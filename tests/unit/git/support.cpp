/*
 * Test helpers: a temporary directory removed on destruction, and guards that restore an
 * environment variable or the working directory. It also holds a capture of descriptors 1 and 2
 * into temporary files, file and script writers, and GitSandbox, a repository with a bare origin
 * built under a controlled git environment. Shell commands run through sh, which throws on a
 * non-zero status, and quoted turns text into one single-quoted shell word for them. The guards
 * restore in their destructors, so they undo in reverse order of construction.
 */
#include "support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/output.hpp"

namespace qelm::testing {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qelm-git-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created directory's name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so paths compare equal to what git and getcwd report.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a removal failure from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is saved before the change, so the destructor can restore it, or unset the
    // variable if it had none.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(saved_, ec);
}

// Pending program output and the C streams are flushed first, so text written before the capture
// is not caught in it.
OutputCapture::OutputCapture() {
    flush_out();
    std::fflush(stdout);
    std::fflush(stderr);
    out_file_ = std::tmpfile();
    err_file_ = std::tmpfile();
    // Copies of the real descriptors, restored in finish.
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(::fileno(out_file_), 1);
    ::dup2(::fileno(err_file_), 2);
}

OutputCapture::~OutputCapture() { finish(); }

namespace {

std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

}  // namespace

Captured OutputCapture::finish() {
    // A negative saved descriptor means finish already ran, so a second call, such as the one from
    // the destructor, returns empty text.
    if (saved_out_ < 0) return {};
    // Flushed before the descriptors are restored, so buffered program output lands in the capture
    // files.
    flush_out();
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
    // The files are read only after the descriptors are restored; contents rewinds each file
    // first.
    Captured seen{contents(out_file_), contents(err_file_)};
    std::fclose(out_file_);
    std::fclose(err_file_);
    return seen;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    // Mode 755, so the shebang script can be run as a program.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void write_recorder(const fs::path& path, const fs::path& log, int status,
                    const std::string& stderr_text) {
    // The recorder appends one line per call to the log, with each argument in brackets. It then
    // writes stderr_text to standard error and exits with the given status.
    write_script(path, "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> " + quoted(log) +
                           "\nprintf '\\n' >> " + quoted(log) + "\nprintf '%s' " +
                           quoted(stderr_text) + " >&2\nexit " + std::to_string(status) + "\n");
}

GitSandbox::GitSandbox() {
    fs::create_directory(bin);
    // HOME points at the temporary directory and system config is turned off, so the user's and
    // the system's git settings do not reach the tests. GIT_DIR, GIT_WORK_TREE and GIT_INDEX_FILE
    // are unset, so git finds the sandbox repository by itself.
    env_.emplace_back("HOME", tmp.path().string());
    env_.emplace_back("XDG_CONFIG_HOME", std::nullopt);
    env_.emplace_back("GIT_CONFIG_NOSYSTEM", "1");
    env_.emplace_back("GIT_DIR", std::nullopt);
    env_.emplace_back("GIT_WORK_TREE", std::nullopt);
    env_.emplace_back("GIT_INDEX_FILE", std::nullopt);
    env_.emplace_back("GIT_AUTHOR_NAME", "Qelm Test");
    env_.emplace_back("GIT_AUTHOR_EMAIL", "test@qelm.invalid");
    env_.emplace_back("GIT_COMMITTER_NAME", "Qelm Test");
    env_.emplace_back("GIT_COMMITTER_EMAIL", "test@qelm.invalid");
    env_.emplace_back("PATH", bin.string() + ":/usr/bin:/bin");
    sh("git init -q --bare " + quoted(origin) + " && git init -q -b main " + quoted(work));
    cwd_.emplace(work);
    write_file(work / "version.txt", "1.0.0\n");
    write_file(work / "README", "readme\n");
    // The initial commit is pushed to origin with -u, so main starts with an upstream.
    sh("git add . && git commit -q -m init && git remote add origin " + quoted(origin) +
       " && git push -q -u origin main 2>/dev/null");
}

std::string GitSandbox::git(const std::string& args) const {
    std::string output = sh("git " + args);
    // Only one trailing newline is removed, so single-line output compares without it.
    if (output.ends_with('\n')) output.pop_back();
    return output;
}

void StandInTest::SetUp() {
    fs::create_directory(bin);
    path_env_.emplace("PATH", bin.string() + ":/usr/bin:/bin");
    cwd_.emplace(tmp.path());
}

std::string sh(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0)
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
    return output;
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        // A single quote ends the quoting, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

}  // namespace qelm::testing
