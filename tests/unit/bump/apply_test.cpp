#include "bump/apply.hpp"
#include "common/terminal_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/discovery.hpp"
#include "support/files.hpp"
#include "support/namespaces.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::capture_output;
using support::Project;
using support::entries;
using support::read_file;
using support::write_file;

ChangeContent change_of(const fs::path& file, std::size_t index, std::string new_line,
                        bool selected = true) {
    ChangeContent change;
    change.file = file;
    change.line_index = index;
    change.new_line = std::move(new_line);
    change.selected = selected;
    return change;
}

// What a call printed, with its error text (or "ok") after it.
template <class Apply>
std::string run(Apply apply) {
    std::string outcome;
    std::string printed = capture_output([&] {
                              auto result = apply();
                              outcome = result ? "ok" : terminal_line(result.error());
                          }).out;
    return printed + outcome;
}

void make_read_only(const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

TEST(ApplyChange, RewriteRule) {
    struct Case {
        std::string_view before;
        std::size_t index;
        std::string new_line;
        std::string_view after;
    };
    const Case cases[] = {
        {"a\nv 1.2.3\nb\n", 1, "v 1.2.4", "a\nv 1.2.4\nb\n"},
        {"a\r\nv 1.2.3\r\nb\r\n", 1, "v 1.2.4", "a\nv 1.2.4\nb\n"},    // CRLF comes back LF
        {"a\nv 1.2.3", 1, "v 1.2.4", "a\nv 1.2.4"},                    // no final LF stays so
        {"x\ry\r\nv 1.2.3\nz\r", 1, "v 1.2.4", "x\ry\nv 1.2.4\nz\r"},  // lone CRs stay
        {"a\r\nv 1.2.3\r\n", 1, "v 1.2.3", "a\nv 1.2.3\n"},  // rewritten even when unchanged
        {"a\nb\n", 7, "v 1.2.4", "a\nb\n"},                  // the file has fewer lines now
        {"", 0, "v 1.2.4", ""},                                // an empty file stays empty
        {"a\r\nv 1.2.3", 1, "v 1.2.4", "a\nv 1.2.4"},          // the last line, CRLF before it
    };
    for (const Case& c : cases) {
        Project project;
        write_file(project / "f.txt", c.before);
        Change change = change_of(project / "f.txt", c.index, c.new_line);
        EXPECT_EQ(run([&] { return apply_change(change); }),
                  "  Updated \x1b[1;35mf.txt\x1b[0m:" + std::to_string(c.index + 1) + "\nok");
        EXPECT_EQ(read_file(project / "f.txt"), c.after) << ::testing::PrintToString(c.before);
    }
}

TEST(ApplyChange, ReadFailures) {
    Project project;
    fs::create_directory(project / "dir");
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "docs/gone.txt", 0, "x")); }),
              "Failed to read \x1b[1;34mdocs/\x1b[35mgone.txt\x1b[0m: No such file or directory");
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "dir", 0, "x")); }),
              "Failed to read \x1b[1;35mdir\x1b[0m: Is a directory");
    write_file(project / "bad.txt", "\xff\n");
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "bad.txt", 0, "x")); }),
              "Failed to read \x1b[1;35mbad.txt\x1b[0m: stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(project / "bad.txt"), "\xff\n");
}

TEST(ApplyChanges, SeveralChangesInOneFile) {
    Project project;
    fs::path file = project / "f.txt";
    write_file(file, "v1\r\nx\nv2\nv3\n");
    std::vector<Change> changes{change_of(file, 0, "V1"), change_of(file, 2, "V2", false),
                                change_of(file, 3, "V3")};
    EXPECT_EQ(run([&] { return apply_changes(changes, find_project_root()); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35mf.txt\x1b[0m:4\n"
              "ok");
    EXPECT_EQ(read_file(file), "V1\nx\nv2\nV3\n");

    // A line changed twice (a file listed twice) ends with the later change,
    // as if the two were written one after the other.
    write_file(file, "a\nv\nb\n");
    changes = {change_of(file, 1, "first"), change_of(file, 1, "later")};
    EXPECT_EQ(run([&] { return apply_changes(changes, find_project_root()); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:2\n"
              "  Updated \x1b[1;35mf.txt\x1b[0m:2\n"
              "ok");
    EXPECT_EQ(read_file(file), "a\nlater\nb\n");
}

// A new line that is not valid UTF-8 cannot be written together with the
// file's other changes: written one change at a time, the next change reads
// the file back and fails there, after the first has been written.
TEST(ApplyChanges, NewLineNotValidUtf8IsWrittenAlone) {
    Project project;
    fs::path file = project / "f.txt";
    write_file(file, "v1\nv2\nv3\n");
    std::vector<Change> changes{change_of(file, 0, "V1 \xC3"), change_of(file, 2, "V3")};
    EXPECT_EQ(run([&] { return apply_changes(changes, find_project_root()); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\n"
              "Failed to read \x1b[1;35mf.txt\x1b[0m: stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(file), "V1 \xC3\nv2\nv3\n");
}

TEST(ApplyChanges, StopsAtTheFirstFailure) {
    Project project;
    write_file(project / "a.txt", "a\n");
    write_file(project / "c.txt", "c\n");
    std::vector<Change> changes{change_of(project / "a.txt", 0, "A"),
                                change_of(project / "b.txt", 0, "B"),
                                change_of(project / "c.txt", 0, "C")};
    EXPECT_EQ(run([&] { return apply_changes(changes, find_project_root()); }),
              "  Updated \x1b[1;35ma.txt\x1b[0m:1\n"
              "Failed to read \x1b[1;35mb.txt\x1b[0m: No such file or directory");
    EXPECT_EQ(read_file(project / "a.txt"), "A\n");
    EXPECT_EQ(read_file(project / "c.txt"), "c\n");
}

// Random files and change lists, including the awkward cases: duplicate and
// out-of-range indices, deselected changes, new lines holding line breaks or
// carriage returns or nothing, "\r\r\n" endings, and a file that comes back
// after another one.
struct Scenario {
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::vector<ChangeContent> changes;                      // files relative
};

Scenario random_scenario(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](const auto& options) { return options[random() % std::size(options)]; };
    const char* lines[] = {"v 1.2.3", "plain", "", "x\r", "a\rb", "1.2.3 1.2.3"};
    const char* endings[] = {"\n", "\n", "\r\n", "\r\r\n"};
    const char* new_lines[] = {"NEW", "v 1.2.4", "v 1.2.4", "", "with\nbreak", "end\r"};
    Scenario scenario;
    for (const char* name : {"a.txt", "b.txt"}) {
        std::string content;
        for (unsigned n = random() % 6; n > 0; --n)
            content += std::string(pick(lines)) + pick(endings);
        if (random() % 2) content += pick(lines);
        scenario.files.emplace_back(name, content);
    }
    for (unsigned n = 1 + random() % 6; n > 0; --n)
        scenario.changes.push_back(change_of(random() % 3 ? "a.txt" : "b.txt", random() % 7,
                                             pick(new_lines), random() % 5 != 0));
    return scenario;
}

// The files and output after applying `scenario` in a fresh project, in one
// of the two ways.
std::string outcome_of(const Scenario& scenario, bool grouped) {
    Project project;
    for (const auto& [name, content] : scenario.files) write_file(project / name, content);
    std::vector<Change> changes;
    for (ChangeContent change : scenario.changes) {
        change.file = project / change.file;
        changes.emplace_back(change);
    }
    std::string outcome = run([&]() -> Result<void> {
        if (grouped) return apply_changes(changes, find_project_root());
        for (const Change& change : changes)
            if (change.selected)
                if (auto applied = apply_change(change); !applied) return applied;
        return {};
    });
    for (const auto& [name, content] : scenario.files)
        outcome += "\n[" + name + "]" + read_file(project / name);
    return outcome;
}

TEST(ApplyChanges, SameAsOneChangeAtATime) {
    // Each of these reads back differently after its first write.
    const Scenario awkward[] = {
        {{{"a.txt", "a\nv 1.2.3"}}, {change_of("a.txt", 1, ""), change_of("a.txt", 1, "x")}},
        {{{"a.txt", "a\r\r\nb\n"}}, {change_of("a.txt", 1, "B"), change_of("a.txt", 1, "C")}},
        {{{"a.txt", "a\nb\nc\n"}}, {change_of("a.txt", 0, "x\ny"), change_of("a.txt", 1, "B")}},
        {{{"a.txt", "a\nb\n"}}, {change_of("a.txt", 0, "A\r"), change_of("a.txt", 1, "B")}},
    };
    for (const Scenario& scenario : awkward)
        EXPECT_EQ(outcome_of(scenario, true), outcome_of(scenario, false));
    for (unsigned seed = 0; seed < 200; ++seed) {
        Scenario scenario = random_scenario(seed);
        EXPECT_EQ(outcome_of(scenario, true), outcome_of(scenario, false)) << "seed " << seed;
    }
}

// Root may write a file whatever its mode; anyone else is refused a file
// without write permission for its owner, as a plain write would be.
TEST(AtomicWrite, KeepsPermissionBits) {
    Project project;
    for (auto mode : {0640, 0755, 0400, 04711, 0666}) {
        SCOPED_TRACE(mode);
        fs::path file = project / "f.txt";
        write_file(file, "v 1.2.3\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        bool refused = (mode & S_IWUSR) == 0 && ::geteuid() != 0;
        EXPECT_EQ(run([&] { return apply_change(change_of(file, 0, "v 1.2.4")); }),
                  refused ? "Failed to write \x1b[1;35mf.txt\x1b[0m: Permission denied"
                          : "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
        EXPECT_EQ(read_file(file), refused ? "v 1.2.3\n" : "v 1.2.4\n");
        fs::remove(file);
    }
}

TEST(AtomicWrite, SymbolicLinkStaysALink) {
    Project project;
    write_file(project / "real/target.txt", "v 1.2.3\n");
    fs::create_symlink("real/target.txt", project / "link.txt");
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "link.txt", 0, "v 1.2.4")); }),
              "  Updated \x1b[1;35mlink.txt\x1b[0m:1\nok");
    EXPECT_TRUE(fs::is_symlink(project / "link.txt"));
    EXPECT_EQ(fs::read_symlink(project / "link.txt"), "real/target.txt");
    EXPECT_EQ(read_file(project / "real/target.txt"), "v 1.2.4\n");
    EXPECT_EQ(entries(project / "real"), std::set<std::string>{"target.txt"});
    EXPECT_EQ(entries(project.root()), (std::set<std::string>{".git", "link.txt", "real"}));
}

TEST(AtomicWrite, UnwritableDirectoryLeavesTheFile) {
    Project project;
    write_file(project / "ro/f.txt", "v 1.2.3\n");
    // Neither the file nor its directory writable, whoever runs the test.
    fs::permissions(project / "ro/f.txt", fs::perms::owner_read | fs::perms::group_read |
                                              fs::perms::others_read);
    make_read_only(project / "ro");
    // Root may write anywhere, so the write runs in a child without it.
    std::string outcome = support::in_child(support::drop_root, [&] {
        return run([&] { return apply_change(change_of(project / "ro/f.txt", 0, "v 1.2.4")); });
    });
    EXPECT_EQ(outcome, "Failed to write \x1b[1;34mro/\x1b[35mf.txt\x1b[0m: Permission denied");
    EXPECT_EQ(read_file(project / "ro/f.txt"), "v 1.2.3\n");
    EXPECT_EQ(entries(project / "ro"), std::set<std::string>{"f.txt"});
}

TEST(AtomicWrite, WritableFileInUnwritableDirectoryIsRewrittenInPlace) {
    Project project;
    write_file(project / "ro/f.txt", "v 1.2.3\n");
    fs::permissions(project / "ro/f.txt", fs::perms::all & ~fs::perms::owner_exec &
                                              ~fs::perms::group_exec & ~fs::perms::others_exec);
    make_read_only(project / "ro");
    std::string outcome = support::in_child(support::drop_root, [&] {
        return run([&] { return apply_change(change_of(project / "ro/f.txt", 0, "v 1.2.4")); });
    });
    EXPECT_EQ(outcome, "  Updated \x1b[1;34mro/\x1b[35mf.txt\x1b[0m:1\nok");
    EXPECT_EQ(read_file(project / "ro/f.txt"), "v 1.2.4\n");
    EXPECT_EQ(entries(project / "ro"), std::set<std::string>{"f.txt"});
}

// The owner a rewritten file gets back: as root, another user and group; as
// any other user, one of the user's other groups (a user may give a file to
// no one else).
std::pair<uid_t, gid_t> another_owner() {
    if (::geteuid() == 0) return {65534, 65534};
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (gid_t group : groups)
        if (group != ::getegid()) return {::geteuid(), group};
    return {::geteuid(), ::getegid()};
}

TEST(AtomicWrite, KeepsTheOwnerWhenAllowed) {
    auto [uid, gid] = another_owner();
    if (::geteuid() != 0 && gid == ::getegid())
        GTEST_SKIP() << "not root and in no second group: no other owner to keep";
    Project project;
    write_file(project / "f.txt", "v 1.2.3\n");
    ASSERT_EQ(::chown((project / "f.txt").c_str(), uid, gid), 0);
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "f.txt", 0, "v 1.2.4")); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok");
    struct stat st {};
    ASSERT_EQ(::stat((project / "f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
}

// The temporary file of a rewrite lies beside the real file: a file on
// another file system than the working directory and the link to it is
// rewritten, and nothing is left beside it. The second file system is a
// tmpfs mounted in a child's own mount namespace, which ends with the child.
TEST(AtomicWrite, FileOnAnotherFileSystem) {
    Project project;
    fs::create_directory(project / "mnt");
    fs::create_symlink("mnt/real.txt", project / "link.txt");
    std::string outcome = support::in_child(
        [] {},
        [&]() -> std::string {
            if (std::string failed = support::enter_private_namespaces(); !failed.empty())
                return failed;
            if (::mount("qelm-test", (project / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
                return std::string("mount: ") + std::strerror(errno);
            write_file(project / "mnt/real.txt", "a\nv 1.2.3\n");
            std::string shown = run([&] {
                return apply_changes({change_of(project / "mnt/real.txt", 0, "A"),
                                      change_of(project / "link.txt", 1, "v 1.2.4")},
                                     find_project_root());
            });
            std::string names;
            for (const std::string& name : entries(project / "mnt")) names += name + " ";
            return shown + "\n" + read_file(project / "mnt/real.txt") + names;
        });
    EXPECT_EQ(outcome,
              "  Updated \x1b[1;34mmnt/\x1b[35mreal.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35mlink.txt\x1b[0m:2\nok\n"
              "A\nv 1.2.4\nreal.txt ");
}

TEST(AtomicWrite, HardLinksStayOneFile) {
    Project project;
    write_file(project / "f.txt", "v 1.2.3\n");
    fs::create_hard_link(project / "f.txt", project / "twin.txt");
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "f.txt", 0, "v 1.2.4")); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok");
    EXPECT_EQ(read_file(project / "twin.txt"), "v 1.2.4\n");
    EXPECT_EQ(fs::hard_link_count(project / "f.txt"), 2u);
}

TEST(AtomicWrite, FailedWriteLeavesTheFile) {
    Project project;
    std::string original = "v 1.2.3\n" + std::string(4096, 'x') + "\n";
    write_file(project / "f.txt", original);
    // A file size limit makes the write of the new text fail part way.
    std::string outcome = support::in_child(support::limit_file_size, [&] {
        return run([&] { return apply_change(change_of(project / "f.txt", 0, "v 1.2.4")); });
    });
    EXPECT_EQ(outcome, "Failed to write \x1b[1;35mf.txt\x1b[0m: File too large");
    EXPECT_EQ(read_file(project / "f.txt"), original);
    EXPECT_EQ(entries(project.root()), (std::set<std::string>{".git", "f.txt"}));
}

}  // namespace
}  // namespace qelm
