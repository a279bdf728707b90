#include "bump/apply.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_fixture.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using bump_test::capture_stdout;
using bump_test::Project;
using bump_test::read_file;
using bump_test::write_file;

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
    std::string printed = capture_stdout([&] {
        auto result = apply();
        outcome = result ? "ok" : result.error();
    });
    return printed + outcome;
}

void make_read_only(const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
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
        {"a\r\nv 1.2.3\r\nb\r\n", 1, "v 1.2.4", "a\nv 1.2.4\nb\n"},  // CRLF comes back LF
        {"a\nv 1.2.3", 1, "v 1.2.4", "a\nv 1.2.4"},                  // no final LF stays so
        {"x\ry\r\nv 1.2.3\nz\r", 1, "v 1.2.4", "x\ry\nv 1.2.4\nz\r"},  // lone CRs stay
        {"a\r\nv 1.2.3\r\n", 1, "v 1.2.3", "a\nv 1.2.3\n"},  // rewritten even when unchanged
        {"a\nb\n", 7, "v 1.2.4", "a\nb\n"},  // the file has fewer lines now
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
    EXPECT_EQ(run([&] { return apply_changes(changes); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35mf.txt\x1b[0m:4\n"
              "ok");
    EXPECT_EQ(read_file(file), "V1\nx\nv2\nV3\n");
}

TEST(ApplyChanges, StopsAtTheFirstFailure) {
    Project project;
    write_file(project / "a.txt", "a\n");
    write_file(project / "c.txt", "c\n");
    std::vector<Change> changes{change_of(project / "a.txt", 0, "A"),
                                change_of(project / "b.txt", 0, "B"),
                                change_of(project / "c.txt", 0, "C")};
    EXPECT_EQ(run([&] { return apply_changes(changes); }),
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
        if (grouped) return apply_changes(changes);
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

TEST(AtomicWrite, KeepsPermissionBits) {
    Project project;
    for (auto mode : {0640, 0755, 0400, 04711}) {
        fs::path file = project / "f.txt";
        write_file(file, "v 1.2.3\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        EXPECT_EQ(run([&] { return apply_change(change_of(file, 0, "v 1.2.4")); }),
                  "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
        EXPECT_EQ(read_file(file), "v 1.2.4\n");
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
    make_read_only(project / "ro");
    // Root may write anywhere, so the write runs in a child without it.
    std::string outcome = bump_test::in_child(bump_test::drop_root, [&] {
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
    std::string outcome = bump_test::in_child(bump_test::drop_root, [&] {
        return run([&] { return apply_change(change_of(project / "ro/f.txt", 0, "v 1.2.4")); });
    });
    EXPECT_EQ(outcome, "  Updated \x1b[1;34mro/\x1b[35mf.txt\x1b[0m:1\nok");
    EXPECT_EQ(read_file(project / "ro/f.txt"), "v 1.2.4\n");
    EXPECT_EQ(entries(project / "ro"), std::set<std::string>{"f.txt"});
}

TEST(AtomicWrite, KeepsTheOwnerWhenAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    Project project;
    write_file(project / "f.txt", "v 1.2.3\n");
    ASSERT_EQ(::chown((project / "f.txt").c_str(), 65534, 65534), 0);
    EXPECT_EQ(run([&] { return apply_change(change_of(project / "f.txt", 0, "v 1.2.4")); }),
              "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok");
    struct stat st {};
    ASSERT_EQ(::stat((project / "f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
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
    auto limit_size = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    std::string outcome = bump_test::in_child(limit_size, [&] {
        return run([&] { return apply_change(change_of(project / "f.txt", 0, "v 1.2.4")); });
    });
    EXPECT_EQ(outcome, "Failed to write \x1b[1;35mf.txt\x1b[0m: File too large");
    EXPECT_EQ(read_file(project / "f.txt"), original);
    EXPECT_EQ(entries(project.root()), (std::set<std::string>{".git", "f.txt"}));
}

}  // namespace
}  // namespace qelm
