/*
 * Builds the two fixtures declared in the header. GitSandbox sets every environment guard before
 * its first git command, so git sees only the temporary HOME and the given identity; it then
 * creates both repositories and pushes one commit. StandInTest puts its bin/ first on PATH and
 * works in its temporary directory for each test.
 */
#include "support/git_sandbox.hpp"

namespace qelm::support {

GitSandbox::GitSandbox() {
    fs::create_directory(bin);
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
    // Both repositories are created before cwd_ moves into work, because work does not exist until
    // git init makes it.
    sh("git init -q --bare " + quoted(origin) + " && git init -q -b main " + quoted(work));
    cwd_.emplace(work);
    write_file(work / "version.txt", "1.0.0\n");
    write_file(work / "README", "readme\n");
    sh("git add . && git commit -q -m init && git remote add origin " + quoted(origin) +
       " && git push -q -u origin main 2>/dev/null");
}

std::string GitSandbox::git(const std::string& args) const {
    std::string output = sh("git " + args);
    // Only one final line end goes: output "a\n\n" comes back as "a\n".
    if (output.ends_with('\n')) output.pop_back();
    return output;
}

void StandInTest::SetUp() {
    fs::create_directory(bin);
    path_env_.emplace("PATH", bin.string() + ":/usr/bin:/bin");
    cwd_.emplace(tmp.path());
}

}  // namespace qelm::support
