// Applying changes through the writer: a file changed since it was read is
// left alone, and a large file is written from its changes as they are made
// (the writer's own guarantees are tested in tests/unit/writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bump/apply.hpp"
#include "bump/collect.hpp"
#include "change/lines.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::Project;
using support::entries;
using support::read_file;
using support::write_file;

Change change_of(const fs::path& file, std::size_t index, std::string new_line,
                 FileStamp read = {}) {
    ChangeContent change;
    change.file = file;
    change.line_index = index;
    change.new_line = std::move(new_line);
    return Change(change, read);
}

// The stamp of reading `file` now, as the collection takes it.
FileStamp read_now(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return stamp_of(st, read_file(file));
}

// What applying `changes` printed, with its error text as printed (or "ok")
// after it.
std::string apply(const std::vector<Change>& changes) {
    std::string outcome;
    std::string printed = support::capture_output([&] {
                              auto result = apply_changes(changes, find_project_root());
                              outcome = result ? "ok" : terminal_line(result.error());
                          }).out;
    return printed + outcome;
}

// A file as read by the collection, then changed by `edit` before writing.
struct Edit {
    const char* name;
    void (*edit)(const fs::path&);
};

const Edit edits[] = {
    {"line inserted above", [](const fs::path& f) { write_file(f, "name = demo\nv 1.2.3\n"); }},
    {"other line changed", [](const fs::path& f) { write_file(f, "v 1.2.3\nY\n"); }},
    {"replaced by a new file",
     [](const fs::path& f) {
         write_file(f.string() + ".new", "v 1.2.3\nx\n ");
         fs::rename(f.string() + ".new", f);
     }},
    {"emptied", [](const fs::path& f) { write_file(f, ""); }},
};

TEST(ChangedFile, NothingIsWrittenToIt) {
    for (const Edit& edit : edits) {
        Project project;
        write_file(project / "a.txt", "v 1.2.3\n");
        write_file(project / "f.txt", "v 1.2.3\nx\n");
        FileStamp a = read_now(project / "a.txt");
        FileStamp f = read_now(project / "f.txt");
        edit.edit(project / "f.txt");
        std::string edited = read_file(project / "f.txt");
        EXPECT_EQ(apply({change_of(project / "a.txt", 0, "v 1.2.4", a),
                         change_of(project / "f.txt", 0, "v 1.2.4", f)}),
                  "  Updated \x1b[1;35ma.txt\x1b[0m:1\n"
                  "\x1b[1;35mf.txt\x1b[0m changed since it was read; nothing written to it")
            << edit.name;
        EXPECT_EQ(read_file(project / "a.txt"), "v 1.2.4\n");
        EXPECT_EQ(read_file(project / "f.txt"), edited) << edit.name;
        EXPECT_EQ(entries(project.root()), (std::set<std::string>{".git", "a.txt", "f.txt"}));
    }
}

// Changes whose context covers the whole file keep its whole text and are
// written from it, without reading the file again whole: that holds only
// while the path leads to the same file holding exactly that text.
TEST(ChangedFile, WrittenFromTheKeptTextOnlyWhileTheFileHoldsIt) {
    const Edit more[] = {
        {"untouched", [](const fs::path&) {}},
        {"replaced by a new file with the same text",
         [](const fs::path& f) {
             write_file(f.string() + ".new", "v 1.2.3\nx\n");
             fs::rename(f.string() + ".new", f);
         }},
    };
    std::vector<Edit> all(std::begin(edits), std::end(edits));
    all.insert(all.end(), std::begin(more), std::end(more));
    for (const Edit& edit : all) {
        Project project;
        write_file(project / "f.txt", "v 1.2.3\nx\n");
        Config config;
        config.current_version = "1.2.3";
        config.context_lines = 5;
        config.file = {{"f.txt", {}}};
        auto changes = collect_changes(config, project.root(), "1.2.3", "1.2.4");
        ASSERT_TRUE(changes) << changes.error();
        ASSERT_TRUE(changes->front().whole_text());
        edit.edit(project / "f.txt");
        std::string edited = read_file(project / "f.txt");
        bool untouched = edit.name == std::string_view("untouched");
        EXPECT_EQ(apply(*changes),
                  untouched ? "  Updated \x1b[1;35mf.txt\x1b[0m:1\nok"
                            : "\x1b[1;35mf.txt\x1b[0m changed since it was read; nothing "
                              "written to it")
            << edit.name;
        EXPECT_EQ(read_file(project / "f.txt"), untouched ? "v 1.2.4\nx\n" : edited) << edit.name;
    }
}

// During the review the path comes to lead to another file holding the
// very text that was read: that file is not written either.
TEST(ChangedFile, APathThatNowLeadsElsewhereIsNotWritten) {
    using Swap = void (*)(const Project&);
    const std::pair<const char*, Swap> swaps[] = {
        {"file swapped for a link",
         [](const Project& p) {
             write_file(p / "other.txt", "v 1.2.3\n");
             fs::create_symlink("../other.txt", p / "d/f.txt.new");
             fs::rename(p / "d/f.txt.new", p / "d/f.txt");
         }},
        {"directory swapped for a link",
         [](const Project& p) {
             write_file(p / "other/f.txt", "v 1.2.3\n");
             fs::rename(p / "d", p / "d.old");
             fs::create_directory_symlink("other", p / "d");
         }},
    };
    for (const auto& [what, swap] : swaps) {
        Project project;
        write_file(project / "d/f.txt", "v 1.2.3\n");
        FileStamp read = read_now(project / "d/f.txt");
        swap(project);
        EXPECT_EQ(apply({change_of(project / "d/f.txt", 0, "v 1.2.4", read)}),
                  "\x1b[1;34md/\x1b[35mf.txt\x1b[0m changed since it was read; nothing written "
                  "to it")
            << what;
        EXPECT_EQ(read_file(project / "d/f.txt"), "v 1.2.3\n") << what;
    }
}

TEST(ChangedFile, ThisRunsOwnWritesDoNotCount) {
    Project project;
    write_file(project / "a.txt", "v 1.2.3\nv 1.2.3\n");
    write_file(project / "b.txt", "v 1.2.3\n");
    fs::create_hard_link(project / "b.txt", project / "twin.txt");
    fs::create_symlink("a.txt", project / "link.txt");
    FileStamp a = read_now(project / "a.txt");
    FileStamp b = read_now(project / "b.txt");
    // a.txt comes back after other files, under its own name and a link's;
    // the hard-linked file under both of its names.
    EXPECT_EQ(apply({change_of(project / "a.txt", 0, "v 1.2.4", a),
                     change_of(project / "b.txt", 0, "v 1.2.4", b),
                     change_of(project / "a.txt", 1, "v 1.2.4", a),
                     change_of(project / "twin.txt", 0, "v 1.2.5", read_now(project / "twin.txt")),
                     change_of(project / "link.txt", 0, "v 1.2.6",
                               read_now(project / "link.txt"))}),
              "  Updated \x1b[1;35ma.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35mb.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35ma.txt\x1b[0m:2\n"
              "  Updated \x1b[1;35mtwin.txt\x1b[0m:1\n"
              "  Updated \x1b[1;35mlink.txt\x1b[0m:1\n"
              "ok");
    EXPECT_EQ(read_file(project / "a.txt"), "v 1.2.6\nv 1.2.4\n");
    EXPECT_EQ(read_file(project / "b.txt"), "v 1.2.5\n");
}

// Lines of `count` "v 1.2.3 #{i}" with `ending` after each (the last one
// without it when `final` is false), and the same with "1.2.4" and "\n".
std::pair<std::string, std::string> numbered_lines(int count, std::string_view ending,
                                                   bool final) {
    std::string before;
    std::string after;
    for (int i = 0; i < count; ++i) {
        bool last = i + 1 == count;
        before += "v 1.2.3 #" + std::to_string(i) + std::string(last && !final ? "" : ending);
        after += "v 1.2.4 #" + std::to_string(i) + (last && !final ? "" : "\n");
    }
    return {before, after};
}

Config config_of(std::vector<std::string> files, std::uint64_t context) {
    Config config;
    config.current_version = "1.2.3";
    config.context_lines = context;
    for (const std::string& file : files) config.file.push_back({file, {}});
    return config;
}

// A file of several blocks is written from its changes as they are made: the
// same bytes as the whole new text, and the same stamp as reading it back
// gives, so that the file listed again later in the same run (its changes
// read before the first write) is found to hold what this run wrote.
TEST(LargeFile, WrittenFromItsChangesAndKnownByItsStamp) {
    struct Case {
        const char* name;
        std::string_view ending;
        bool final;
    };
    const Case cases[] = {{"LF", "\n", true}, {"CRLF", "\r\n", true}, {"no final LF", "\n", false},
                          {"CRLF, no final one", "\r\n", false}};
    for (const Case& c : cases) {
        for (std::uint64_t context : {std::uint64_t{0}, std::uint64_t{1} << 40}) {
            SCOPED_TRACE(std::string(c.name) + ", context-lines " + std::to_string(context));
            Project project;
            auto [before, after] = numbered_lines(20000, c.ending, c.final);  // about 4 blocks
            ASSERT_GT(before.size(), 3 * content_block);
            write_file(project / "big.txt", before);
            write_file(project / "small.txt", "v 1.2.3\n");
            auto config = config_of({"big.txt", "small.txt", "big.txt"}, context);
            auto changes = collect_changes(config, project.root(), "1.2.3", "1.2.4");
            ASSERT_TRUE(changes) << changes.error();
            std::string printed = apply(*changes);
            EXPECT_EQ(printed.substr(printed.size() - 3), "\nok") << printed.substr(0, 200);
            EXPECT_EQ(read_file(project / "big.txt"), after);
            EXPECT_EQ(read_now(project / "big.txt").hash, content_hash(after));
        }
    }
}

// A file with so many changes that its "Updated" lines are printed from the
// changes once it is in place, not held with it: the lines and their order
// among the other files' are the same.
TEST(LargeFile, ManyChangesPrintTheirLinesInListOrder) {
    Project project;
    auto [before, after] = numbered_lines(50000, "\n", true);
    write_file(project / "a.txt", "v 1.2.3\n");
    write_file(project / "big.txt", before);
    write_file(project / "c.txt", "v 1.2.3\n");
    auto changes = collect_changes(config_of({"a.txt", "big.txt", "c.txt"}, 3), project.root(),
                                   "1.2.3", "1.2.4");
    ASSERT_TRUE(changes) << changes.error();
    (*changes)[7].selected = false;
    std::string expected = "  Updated \x1b[1;35ma.txt\x1b[0m:1\n";
    for (int i = 0; i < 50000; ++i)
        if (i != 6)
            expected += "  Updated \x1b[1;35mbig.txt\x1b[0m:" + std::to_string(i + 1) + "\n";
    expected += "  Updated \x1b[1;35mc.txt\x1b[0m:1\nok";
    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    // Compared line by line: a diff of the whole would be too large to show.
    std::string output = apply(*changes);
    std::vector<std::string_view> printed = split_lines(output);
    std::vector<std::string_view> wanted = split_lines(expected);
    ASSERT_EQ(printed.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) ASSERT_EQ(printed[i], wanted[i]) << "line " << i;
    after.replace(after.find("v 1.2.4 #6\n"), 10, "v 1.2.3 #6");
    EXPECT_EQ(read_file(project / "big.txt"), after);
    EXPECT_EQ(read_file(project / "c.txt"), "v 1.2.4\n");
}

}  // namespace
}  // namespace qelm
