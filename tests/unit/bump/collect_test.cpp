/*
 * Tests collect_changes, which takes a Config listing files (each with an optional kind, search
 * text or key) together with the current and next version, and returns one Change per line to
 * rewrite: the file, the line index, the old and new line and the context lines around it.
 * config_with builds the configs, change_at builds the expected changes, and collect_error turns a
 * failing collection into its printed text. The tests cover how context is clipped and shared,
 * line endings, the configured order, search and key anchors, casting versions to a file's kind,
 * and which error wins when several apply.
 */
#include "bump/collect.hpp"
#include "common/terminal_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "change/lines.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::Project;
using support::write_file;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Texts = std::vector<std::string>;

// The current_version field is fixed here, but each test passes its versions to collect_changes
// itself. Leaving `context` empty keeps the default, which ContextStopsAtTheEdges shows to be
// three lines.
Config config_with(std::vector<FileConfig> files, std::optional<std::uint64_t> context = {}) {
    Config config;
    config.current_version = "1.2.3";
    config.context_lines = context;
    config.file = std::move(files);
    return config;
}

// The fields follow ChangeContent's aggregate order: file, old, new, before, after, index, and
// then selected, which is always true. The returned ChangeContent becomes a Change the same way
// `Change change = c;` does below.
Change change_at(const fs::path& file, std::size_t index, std::string old_line,
                 std::string new_line, Texts before, Texts after) {
    return ChangeContent{
        file, std::move(old_line), std::move(new_line), std::move(before), std::move(after), index,
        true};
}

// The error text of a collection expected to fail, as it is printed.
std::string collect_error(const Config& config, const fs::path& root,
                          std::string_view current = "1.2.3", std::string_view next = "1.3.0") {
    // A collection that succeeds when it should fail returns a message with the change count, so
    // the EXPECT_EQ shows a readable difference instead of dereferencing a missing error.
    auto result = collect_changes(config, root, current, next);
    if (result) return "succeeded with " + std::to_string(result->size()) + " change(s)";
    return terminal_line(result.error());
}

// Matching is by substring, so "11.2.3" and "1.2.30" count as matches too and become "11.3.0" and
// "1.3.00". Each occurrence on a line is replaced. A context of 1 gives one neighbour on each
// side.
TEST(CollectChanges, OneChangePerMatchingLine) {
    Project project;
    write_file(project / "pyproject.toml",
               "name = \"demo\"\n"
               "version = \"1.2.3\"\n"
               "dep = \"11.2.3\"\n"
               "twice 1.2.3 1.2.3\n"
               "other 1.2.30\n"
               "end\n");
    auto changes =
        collect_changes(config_with({{"pyproject.toml", {}}}, 1), project.root(), "1.2.3", "1.3.0");
    ASSERT_TRUE(changes) << changes.error();
    fs::path file = project / "pyproject.toml";
    EXPECT_THAT(*changes,
                ElementsAre(change_at(file, 1, "version = \"1.2.3\"", "version = \"1.3.0\"",
                                      {"name = \"demo\""}, {"dep = \"11.2.3\""}),
                            change_at(file, 2, "dep = \"11.2.3\"", "dep = \"11.3.0\"",
                                      {"version = \"1.2.3\""}, {"twice 1.2.3 1.2.3"}),
                            change_at(file, 3, "twice 1.2.3 1.2.3", "twice 1.3.0 1.3.0",
                                      {"dep = \"11.2.3\""}, {"other 1.2.30"}),
                            change_at(file, 4, "other 1.2.30", "other 1.3.00",
                                      {"twice 1.2.3 1.2.3"}, {"end"})));
}

// Worked example with "aa" -> "b": "aaa" replaces the "aa" at 0 and keeps the trailing "a", giving
// "ba". "aaaa" gives "bb". "ab" has no "aa", so only two changes come back.
TEST(CollectChanges, OccurrencesReplacedLeftToRightWithoutOverlap) {
    Project project;
    write_file(project / "v.txt", "aaa\naaaa\nab\n");
    auto changes = collect_changes(config_with({{"v.txt", {}}}, 0), project.root(), "aa", "b");
    ASSERT_TRUE(changes) << changes.error();
    ASSERT_EQ(changes->size(), 2u);
    EXPECT_EQ((*changes)[0].new_line(), "ba");
    EXPECT_EQ((*changes)[1].new_line(), "bb");
}

TEST(CollectChanges, ContextStopsAtTheEdges) {
    Project project;
    write_file(project / "v.txt", "1.2.3 first\nl1\nl2 1.2.3\nl3\nl4\nl5\n1.2.3 last\n");
    struct Case {
        std::optional<std::uint64_t> context;
        std::size_t index;
        Texts before;
        Texts after;
    };
    const Case cases[] = {
        {std::nullopt, 0, {}, {"l1", "l2 1.2.3", "l3"}},  // three by default
        {std::nullopt, 2, {"1.2.3 first", "l1"}, {"l3", "l4", "l5"}},
        {std::nullopt, 6, {"l3", "l4", "l5"}, {}},
        {0, 2, {}, {}},
        {10, 2, {"1.2.3 first", "l1"}, {"l3", "l4", "l5", "1.2.3 last"}},
    };
    for (const Case& c : cases) {
        auto changes = collect_changes(config_with({{"v.txt", {}}}, c.context), project.root(),
                                       "1.2.3", "2.0.0");
        ASSERT_TRUE(changes) << changes.error();
        const Change* found = nullptr;
        for (const Change& change : *changes)
            if (change.line_index == c.index) found = &change;
        ASSERT_NE(found, nullptr);
        EXPECT_THAT(found->context_before(), ElementsAreArray(c.before)) << "line " << c.index;
        EXPECT_THAT(found->context_after(), ElementsAreArray(c.after)) << "line " << c.index;
    }
}

// The changes of one file keep its lines once and refer to them; whatever
// the context, each change shows exactly the lines around it, near the edges
// of the file and across the gaps between kept stretches alike.
TEST(CollectChanges, ContextOfManyChangesSharingTheirFile) {
    Project project;
    const std::set<std::size_t> matching{0, 1, 5, 6, 7, 20, 40, 41, 58, 59};
    std::string text;
    for (std::size_t i = 0; i < 60; ++i)
        text += (matching.contains(i) ? "v 1.2.3 #" : "line ") + std::to_string(i) +
                (i % 7 == 3 ? "\r\n" : "\n");
    text.pop_back();  // no final line feed
    write_file(project / "v.txt", text);
    // The expected lines come from the same splitter that is applied to the same text, so the test
    // checks the windows and not how line endings are split.
    std::vector<std::string_view> lines = split_lines(text);

    for (std::uint64_t context : {0, 1, 2, 3, 6, 13, 100}) {
        auto changes = collect_changes(config_with({{"v.txt", {}}}, context), project.root(),
                                       "1.2.3", "1.3.0");
        ASSERT_TRUE(changes) << changes.error();
        ASSERT_EQ(changes->size(), matching.size());
        auto expected = matching.begin();
        for (const Change& change : *changes) {
            std::size_t i = *expected++;
            std::size_t first = i > context ? i - context : 0;
            std::size_t end = std::min<std::size_t>(lines.size(), i + 1 + context);
            EXPECT_EQ(change.line_index, i);
            EXPECT_EQ(change.old_line(), lines[i]);
            // "v 1.2.3" is seven characters, so substr(7) is the " #i" tail, which must come
            // through unchanged.
            EXPECT_EQ(change.new_line(), "v 1.3.0" + std::string(lines[i].substr(7)));
            EXPECT_THAT(change.context_before(),
                        ElementsAreArray(lines.begin() + first, lines.begin() + i))
                << "line " << i << ", context " << context;
            EXPECT_THAT(change.context_after(),
                        ElementsAreArray(lines.begin() + i + 1, lines.begin() + end))
                << "line " << i << ", context " << context;
        }
        // Neighbours show the very same bytes, not copies of them.
        if (context > 0)
            EXPECT_EQ((*changes)[0].context_after()[0].data(), (*changes)[1].old_line().data());
    }
}

TEST(CollectChanges, NewLinesOfAnyLength) {
    Project project;
    write_file(project / "v.txt", "1.9.9 and 1.9.9\nx\n1.9.9\n");
    for (auto [next, first, last] :
         {std::tuple{"1.10.0", "1.10.0 and 1.10.0", "1.10.0"}, std::tuple{"2", "2 and 2", "2"}}) {
        auto changes = collect_changes(config_with({{"v.txt", {}}}), project.root(), "1.9.9", next);
        ASSERT_TRUE(changes) << changes.error();
        ASSERT_EQ(changes->size(), 2u);
        EXPECT_EQ((*changes)[0].new_line(), first);
        EXPECT_EQ((*changes)[1].new_line(), last);
        EXPECT_THAT((*changes)[1].context_before(), ElementsAre("1.9.9 and 1.9.9", "x"));
    }
}

// A Change built from a ChangeContent gives each field back unchanged, including new lines holding
// breaks and empty context lines.
TEST(ChangeContent, ShowsWhatItWasGiven) {
    const ChangeContent cases[] = {
        {"/p/f", "old", "new", {"b1", "b2"}, {"a1"}, 7, true},
        {"/p/f", "", "", {}, {}, 0, false},
        {"f", "x", "with\nbreak\r", {""}, {"", ""}, 3, true},  // empty lines at both ends
    };
    for (const ChangeContent& c : cases) {
        Change change = c;
        EXPECT_EQ(change.file(), c.file);
        EXPECT_EQ(change.old_line(), c.old_line);
        EXPECT_EQ(change.new_line(), c.new_line);
        EXPECT_THAT(change.context_before(), ElementsAreArray(c.context_before));
        EXPECT_THAT(change.context_after(), ElementsAreArray(c.context_after));
        EXPECT_EQ(change.line_index, c.line_index);
        EXPECT_EQ(change.selected, c.selected);
    }
    // Equality covers the context lists as well: changing only context_after makes two changes
    // unequal.
    EXPECT_EQ(Change(cases[0]), Change(cases[0]));
    ChangeContent other = cases[0];
    other.context_after = {"a2"};
    EXPECT_NE(Change(other), Change(cases[0]));
}

// The CRLF ending is not part of a line, a lone CR inside "b\rc" stays, and the last line is
// matched even with no final line feed. Its after-context is empty because it is the last line.
TEST(CollectChanges, CrlfAndNoFinalLineFeed) {
    Project project;
    write_file(project / "v.txt", "a\r\nv 1.2.3\r\nb\rc\r\nlast 1.2.3");
    auto changes =
        collect_changes(config_with({{"v.txt", {}}}, 1), project.root(), "1.2.3", "1.2.4");
    ASSERT_TRUE(changes) << changes.error();
    fs::path file = project / "v.txt";
    EXPECT_THAT(*changes,
                ElementsAre(change_at(file, 1, "v 1.2.3", "v 1.2.4", {"a"}, {"b\rc"}),
                            change_at(file, 3, "last 1.2.3", "last 1.2.4", {"b\rc"}, {})));
}

// Changes keep the order of the configured entries, not an order sorted by path. The absolute
// entry still resolves to b.txt, and listing it twice yields two equal changes.
TEST(CollectChanges, EntriesInConfiguredOrderEachTime) {
    Project project;
    write_file(project / "b.txt", "1.2.3\n");
    write_file(project / "sub/a.txt", "x\n1.2.3\n");
    fs::path absolute = project / "b.txt";
    auto changes = collect_changes(
        config_with({{"b.txt", {}}, {"sub/a.txt", {}}, {absolute, FileKind::semver}}, 0),
        project.root(), "1.2.3", "1.2.4");
    ASSERT_TRUE(changes) << changes.error();
    ASSERT_EQ(changes->size(), 3u);
    EXPECT_EQ((*changes)[0].file(), project / "b.txt");
    EXPECT_EQ((*changes)[1].file(), project / "sub/a.txt");
    EXPECT_EQ((*changes)[1].line_index, 1u);
    EXPECT_EQ((*changes)[2], (*changes)[0]);  // listed twice, collected twice
}

// With a search text only the anchored versions change; the rest of each
// change is built as for any other.
TEST(CollectChanges, SearchAnchorsTheMatch) {
    Project project;
    write_file(project / "Cargo.lock",
               "[[package]]\r\n"
               "name = \"dep\"\r\n"
               "version = \"1.2.3-alpha.1\"\r\n"
               "\r\n"
               "[[package]]\r\n"
               "name = \"demo\"\r\n"
               "version = \"1.2.3-alpha.1\" # 1.2.3-alpha.1\r\n"
               "dependencies = [\"dep 1.2.3-alpha.1\"]");
    Config config = config_with(
        {{"Cargo.lock", FileKind::semver, "name = \"demo\" version = \"{version}\""}}, 1);
    config.on_invalid_version = OnInvalidVersion::cast;  // searched for as 1.2.3-alpha.1
    // The current version is not valid semver and is searched for in its cast form. The next
    // version, "1.2.3", needs no cast.
    auto changes = collect_changes(config, project.root(), "1.2.3a1", "1.2.3");
    ASSERT_TRUE(changes) << changes.error();
    EXPECT_THAT(*changes,
                ElementsAre(change_at(project / "Cargo.lock", 6,
                                      "version = \"1.2.3-alpha.1\" # 1.2.3-alpha.1",
                                      "version = \"1.2.3\" # 1.2.3-alpha.1", {"name = \"demo\""},
                                      {"dependencies = [\"dep 1.2.3-alpha.1\"]"})));
}

// An empty file list is a success with no changes, not an error.
TEST(CollectChanges, NoFilesNoChanges) {
    Project project;
    auto changes = collect_changes(config_with({}), project.root(), "1.2.3", "1.2.4");
    ASSERT_TRUE(changes);
    EXPECT_THAT(*changes, IsEmpty());
}

// A dangling symlink counts as a missing file.
TEST(CollectChangesErrors, MissingFiles) {
    Project project;
    fs::create_symlink("gone.txt", project / "dangling.txt");
    EXPECT_EQ(collect_error(config_with({{"missing/x.txt", {}}}), project.root()),
              "File not found: \x1b[1;34mmissing/\x1b[35mx.txt\x1b[0m");
    EXPECT_EQ(collect_error(config_with({{"dangling.txt", {}}}), project.root()),
              "File not found: \x1b[1;35mdangling.txt\x1b[0m");
    // The system would see only "a.txt", which exists.
    write_file(project / "a.txt", "1.2.3\n");
    // The embedded NUL would make the system see only "a.txt". Here it is reported as not found,
    // and the message prints the NUL as the UTF-8 replacement character.
    EXPECT_EQ(
        collect_error(config_with({{"a.txt" + std::string(1, '\0') + "junk", {}}}), project.root()),
        "File not found: \x1b[1;35ma.txt\xEF\xBF\xBDjunk\x1b[0m");
}

// Read failures print the plain absolute path, unlike "File not found", which prints the coloured
// path relative to the root.
TEST(CollectChangesErrors, UnreadableFiles) {
    Project project;
    fs::create_directory(project / "dir");
    write_file(project / "bad.txt", "1.2.3 \xC3\x28\n");
    ASSERT_EQ(::mkfifo((project / "pipe").c_str(), 0644), 0);
    std::string root = project.root().string();

    EXPECT_EQ(collect_error(config_with({{"dir", {}}}), project.root()),
              "Failed to read " + root + "/dir: Is a directory");
    EXPECT_EQ(collect_error(config_with({{"bad.txt", {}}}), project.root()),
              "Failed to read " + root + "/bad.txt: stream did not contain valid UTF-8");
    ::alarm(10);  // a read that waits for a writer ends the test run
    EXPECT_EQ(collect_error(config_with({{"pipe", {}}}), project.root()),
              "Failed to read " + root + "/pipe: Not a regular file");
    ::alarm(0);
}

// The file has no permission bits at all, so only a process that is not root is refused.
TEST(CollectChangesErrors, FileWithoutPermission) {
    Project project;
    write_file(project / "secret.txt", "1.2.3\n");
    fs::permissions(project / "secret.txt", fs::perms::none);
    // Root reads anything, so the collection runs in a child without it.
    std::string error = support::in_child(support::drop_root, [&] {
        return collect_error(config_with({{"secret.txt", {}}}), project.root());
    });
    EXPECT_EQ(error,
              "Failed to read " + project.root().string() + "/secret.txt: Permission denied");
}

// "1.2.4" and "1.2" do not contain "1.2.3", and an empty file holds nothing to match.
TEST(CollectChangesErrors, VersionNotFound) {
    Project project;
    write_file(project / "a.txt", "1.2.4\n1.2\n");
    write_file(project / "empty.txt", "");
    write_file(project / "docs/b.txt", "1.2.3\r\n");
    EXPECT_EQ(collect_error(config_with({{"a.txt", {}}}), project.root()),
              "Version '1.2.3' not found in \x1b[1;35ma.txt\x1b[0m");
    EXPECT_EQ(collect_error(config_with({{"empty.txt", {}}}), project.root()),
              "Version '1.2.3' not found in \x1b[1;35mempty.txt\x1b[0m");
    // A line never holds the carriage return of its CRLF ending (which the
    // printed message masks).
    EXPECT_EQ(collect_error(config_with({{"docs/b.txt", {}}}), project.root(), "1.2.3\r"),
              "Version '1.2.3\xEF\xBF\xBD' not found in \x1b[1;34mdocs/\x1b[35mb.txt\x1b[0m");
    // The empty text would be in every line; it locates nothing.
    EXPECT_EQ(collect_error(config_with({{"a.txt", {}}}), project.root(), "", "1.0.0"),
              "Version '' not found in \x1b[1;35ma.txt\x1b[0m");
}

// A file whose flavour needs a cast is searched for the cast form of the
// current version, and that form is what a miss reports.
TEST(CollectChangesErrors, VersionNotFoundNamesTheFilesOwnForm) {
    // simple.txt, listed first, passes. semver.txt fails, and the message quotes the semver cast
    // "1.2.0-rc.1" rather than the "1.2rc1" that was given.
    Project project;
    write_file(project / "semver.txt", "1.2.3rc1\n");
    write_file(project / "simple.txt", "1.2.0\n");
    Config config =
        config_with({{"simple.txt", FileKind::simple}, {"semver.txt", FileKind::semver}});
    config.on_invalid_version = OnInvalidVersion::cast;
    EXPECT_EQ(collect_error(config, project.root(), "1.2rc1", "1.2rc2"),
              "Version '1.2.0-rc.1' not found in \x1b[1;35msemver.txt\x1b[0m");
    // Once the file holds the cast form, the semver entry moves from rc.1 to rc.2 and the plain
    // text around it stays.
    write_file(project / "semver.txt", "v 1.2.0-rc.1\n");
    auto changes = collect_changes(config, project.root(), "1.2rc1", "1.2rc2");
    ASSERT_TRUE(changes) << changes.error();
    ASSERT_EQ(changes->size(), 2u);
    EXPECT_EQ((*changes)[0].new_line(), "1.2.0");
    EXPECT_EQ((*changes)[1].new_line(), "v 1.2.0-rc.2");
}

// The current version is checked before the new one, file by file: the
// first file whose versions fail reports its current version when both fail.
TEST(CollectChangesErrors, CurrentVersionCheckedBeforeTheNewOne) {
    // The file's contents play no part in these errors. They all come from checking the two
    // versions against the Semver kind under each policy.
    Project project;
    write_file(project / "v.txt", "1.2.3rc1\n");
    struct Case {
        const char* current;
        const char* next;
        OnInvalidVersion policy;
        std::string error;
    };
    const Case cases[] = {
        {"1.2.3rc1", "1.2.3a1", OnInvalidVersion::error,
         "Invalid version '1.2.3rc1' for file 'v.txt' (kind: Semver): "
         "Invalid patch version: 3rc1"},
        {"1.2.3", "1.2.3a1", OnInvalidVersion::error,
         "Invalid version '1.2.3a1' for file 'v.txt' (kind: Semver): "
         "Invalid patch version: 3a1"},
        {"v1", "1.0.0beta", OnInvalidVersion::cast,
         "Cannot cast version 'v1' for file 'v.txt' (kind: Semver): "
         "Cannot cast 'v1' to semver: invalid part 'v1'"},
        {"1.0.0beta", "v1", OnInvalidVersion::cast,
         "Casted version '1.0.0-beta.' is still invalid for file 'v.txt' (kind: Semver): "
         "Invalid prerelease: beta."},
    };
    for (const Case& c : cases) {
        Config config = config_with({{"v.txt", FileKind::semver}});
        config.on_invalid_version = c.policy;
        EXPECT_EQ(collect_error(config, project.root(), c.current, c.next), c.error)
            << c.current << " -> " << c.next;
    }
}

// The directory would fail to read, but each invalid version is reported first. The last check
// shows that a missing file beats even an invalid version.
TEST(CollectChangesErrors, VersionsCheckedBeforeReading) {
    Project project;
    fs::create_directory(project / "dir");
    Config config = config_with({{"dir", FileKind::semver}});
    EXPECT_THAT(collect_error(config, project.root(), "1.2", "1.3.0"),
                StartsWith("Invalid version '1.2' for file 'dir' (kind: Semver): "));
    EXPECT_THAT(collect_error(config, project.root(), "1.2.3", "1.3"),
                StartsWith("Invalid version '1.3' for file 'dir' (kind: Semver): "));
    EXPECT_THAT(collect_error(config, project.root(), "1", "2"),
                StartsWith("Invalid version '1' for file 'dir' (kind: Semver): "));
    // The existence check comes first of all.
    EXPECT_EQ(collect_error(config_with({{"nope", FileKind::semver}}), project.root(), "1", "2"),
              "File not found: \x1b[1;35mnope\x1b[0m");
}

// "1.2.3" is in the file only after "dep", so the search "version {version}" finds nothing, and
// the message adds the search text to say why.
TEST(CollectChangesErrors, SearchTexts) {
    Project project;
    write_file(project / "a.txt", "dep 1.2.3\nversion 1.2.4\n");
    // The entry has no kind (nullopt), so only the search text anchors it.
    auto searched = [](std::string search) {
        return FileConfig{"a.txt", std::nullopt, std::move(search)};
    };
    // The version is in the file, but not where the search text puts it: the
    // message names the search text.
    EXPECT_EQ(collect_error(config_with({searched("version {version}")}), project.root()),
              "Version '1.2.3' not found in \x1b[1;35ma.txt\x1b[0m "
              "with search 'version {version}'");
    EXPECT_EQ(collect_error(config_with({searched("dep {version}")}), project.root(), "", "1.0.0"),
              "Version '' not found in \x1b[1;35ma.txt\x1b[0m with search 'dep {version}'");
    // A search text that cannot work is reported before any file is looked at,
    // even one listed earlier that is missing.
    FileConfig missing{"gone.txt", std::nullopt};
    // Each search text must hold {version} exactly once. A single brace outside it must be doubled
    // to stand for a literal brace.
    const std::pair<std::string, std::string> cases[] = {
        {"version", "Invalid search text for file 'a.txt': it holds no {version}"},
        {"{version} {version}",
         "Invalid search text for file 'a.txt': it holds {version} more than once"},
        {"{ver}sion}",
         "Invalid search text for file 'a.txt': it holds a lone '{' "
         "(write '{{' for a literal brace)"},
        {"v}{version}",
         "Invalid search text for file 'a.txt': it holds a lone '}' "
         "(write '}}' for a literal brace)"},
    };
    // gone.txt comes first and is missing, yet every case reports the search text, because search
    // texts are checked before any file.
    for (const auto& [search, error] : cases)
        EXPECT_EQ(collect_error(config_with({missing, searched(search)}), project.root()), error);
}

// An entry anchored by a key path. Each element is one level of nesting, and an element may be the
// empty string.
FileConfig keyed(std::string src, std::vector<std::string> key,
                 std::optional<FileKind> kind = std::nullopt) {
    FileConfig file{std::move(src), kind};
    file.key = std::move(key);
    return file;
}

// A crate whose other keys stand between `name` and `version` and whose lock
// file holds another package at the same version.
TEST(CollectChangesKeyed, ChangesOnlyTheValueAtTheKey) {
    // Only the value at package.version is rewritten. The readme value and the trailing "# 1.2.3"
    // comment on the same line, and the dependency below, keep their "1.2.3". In the lock file,
    // the top-level "version" and the node_modules entry are left alone.
    Project project;
    write_file(project / "Cargo.toml",
               "[package]\nname = \"demo\"\nreadme = \"1.2.3.md\"\nversion = \"1.2.3\" # 1.2.3\n"
               "\n[dependencies]\nother = \"1.2.3\"\n");
    write_file(project / "package-lock.json",
               "{\r\n  \"version\": \"1.2.3\",\r\n  \"packages\": {\r\n"
               "    \"node_modules/x\": {\"version\": \"1.2.3\"},\r\n"
               "    \"\": {\"name\": \"demo\", \"version\": \"1.2.3\"}\r\n  }\r\n}\r\n");
    // With a context of 1, the Cargo change gets the blank line after it as an empty string.
    auto changes = collect_changes(
        config_with({keyed("Cargo.toml", {"package", "version"}),
                     keyed("package-lock.json", {"packages", "", "version"})},
                    1),
        project.root(), "1.2.3", "1.3.0");
    ASSERT_TRUE(changes) << changes.error();
    EXPECT_THAT(
        *changes,
        ElementsAre(change_at(project / "Cargo.toml", 3, "version = \"1.2.3\" # 1.2.3",
                              "version = \"1.3.0\" # 1.2.3", {"readme = \"1.2.3.md\""}, {""}),
                    change_at(project / "package-lock.json", 4,
                              "    \"\": {\"name\": \"demo\", \"version\": \"1.2.3\"}",
                              "    \"\": {\"name\": \"demo\", \"version\": \"1.3.0\"}",
                              {"    \"node_modules/x\": {\"version\": \"1.2.3\"},"}, {"  }"})));
}

// Each case hits a different fault in the key lookup: a value that does not match, a missing key,
// a key that goes through a string, a non-string value, a multi-line string, and files that do not
// parse.
TEST(CollectChangesErrors, KeyAnchors) {
    Project project;
    write_file(project / "Cargo.toml", "[package]\nversion = \"1.2.4\"\nedition = 2021\n"
                                       "x = \"\"\"\n1.2.3\"\"\"\n");
    write_file(project / "package-lock.json", "{\"packages\": {\"\": {\"version\": \"1.1.1\"}}}");
    write_file(project / "bad.json", "{\"version\": \"1.2.3\",}");
    write_file(project / "bad.toml", "version = \"1.2.3\"\nversion = \"1.2.3\"\n");
    const std::string cargo = "\x1b[1;35mCargo.toml\x1b[0m";
    // Keys print dotted, and the empty key prints as "". Parse errors are matched only by prefix,
    // up to the line and column.
    const std::pair<FileConfig, std::string> cases[] = {
        {keyed("Cargo.toml", {"package", "version"}),
         "Version '1.2.3' not found in " + cargo + " at key package.version"},
        {keyed("package-lock.json", {"packages", "", "version"}),
         "Version '1.2.3' not found in \x1b[1;35mpackage-lock.json\x1b[0m at key "
         "packages.\"\".version"},
        {keyed("Cargo.toml", {"package", "name"}), "Key package.name not found in " + cargo},
        {keyed("Cargo.toml", {"package", "version", "x"}),
         "Key package.version.x not found in " + cargo + " (package.version holds a string)"},
        {keyed("Cargo.toml", {"package", "edition"}),
         "Key package.edition in " + cargo + " holds an integer, not a string"},
        {keyed("Cargo.toml", {"package", "x"}),
         "Key package.x in " + cargo + " holds a multi-line string, not a version"},
        {keyed("bad.json", {"version"}),
         "Cannot read \x1b[1;35mbad.json\x1b[0m as JSON: line 1, column 21: "},
        {keyed("bad.toml", {"version"}), "Cannot read \x1b[1;35mbad.toml\x1b[0m as TOML: line 2, "},
    };
    for (const auto& [entry, error] : cases)
        EXPECT_THAT(collect_error(config_with({entry}), project.root()), StartsWith(error))
            << entry.src;
    // Both anchors on one entry: refused before any file is looked at.
    FileConfig both = keyed("Cargo.toml", {"package", "version"});
    both.search = "{version}";
    // The entry with both anchors is refused even though the missing gone.txt is listed before it.
    EXPECT_EQ(collect_error(config_with({{"gone.txt", {}}, both}), project.root()),
              "Invalid key for file 'Cargo.toml': give either search or key, not both");
}

// good.txt is collected, bad.txt fails, and the missing "gone" is never reached, so the error
// names bad.txt.
TEST(CollectChangesErrors, FirstFailureEndsTheCollection) {
    Project project;
    write_file(project / "good.txt", "1.2.3\n");
    write_file(project / "bad.txt", "nothing\n");
    EXPECT_EQ(collect_error(config_with({{"good.txt", {}}, {"bad.txt", {}}, {"gone", {}}}),
                            project.root()),
              "Version '1.2.3' not found in \x1b[1;35mbad.txt\x1b[0m");
}

}  // namespace
}  // namespace qelm
