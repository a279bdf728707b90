#include "change/diff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelm {
namespace {

// A file of lines "l1".."l20" (index i holds "l{i+1}"); each edit turns one
// line into its upper-case form with `context` lines of context.
struct Edit {
    std::size_t index;
    bool selected = true;
    std::string new_line = "";  // empty: "L{index+1}"
};

std::vector<Change> changes_of(const std::vector<Edit>& edits, std::size_t context) {
    const std::size_t n = 20;
    auto line = [](std::size_t i) { return "l" + std::to_string(i + 1); };
    std::vector<Change> changes;
    for (const Edit& e : edits) {
        ChangeContent c{"/p/f.txt", line(e.index), e.new_line, {}, {}, e.index, e.selected};
        if (c.new_line.empty()) c.new_line = "L" + std::to_string(e.index + 1);
        for (std::size_t i = e.index >= context ? e.index - context : 0; i < e.index; ++i)
            c.context_before.push_back(line(i));
        for (std::size_t i = e.index + 1; i < n && i <= e.index + context; ++i)
            c.context_after.push_back(line(i));
        changes.emplace_back(c);
    }
    return changes;
}

std::string diff_of(const std::vector<Edit>& edits, std::size_t context) {
    std::vector<Change> changes = changes_of(edits, context);
    std::vector<const Change*> pointers;
    for (const Change& c : changes) pointers.push_back(&c);
    return unified_diff("f.txt", true, pointers);
}

const std::string header = "--- a/f.txt\n+++ b/f.txt\n";

TEST(UnifiedDiff, HunksFromChangesAndTheirContext) {
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        std::size_t context;
        std::string diff;
    };
    const Case cases[] = {
        {"one_line_no_context", {{4}}, 0, header + "@@ -5 +5 @@\n-l5\n+L5\n"},
        {"context_cut_at_the_start",
         {{1}},
         3,
         header + "@@ -1,5 +1,5 @@\n l1\n-l2\n+L2\n l3\n l4\n l5\n"},
        {"context_cut_at_the_end",
         {{19}},
         2,
         header + "@@ -18,3 +18,3 @@\n l18\n l19\n-l20\n+L20\n"},
        // Contexts that touch make one hunk; a gap of one line makes two.
        {"touching_contexts_join",
         {{2}, {5}},
         1,
         header + "@@ -2,6 +2,6 @@\n l2\n-l3\n+L3\n l4\n l5\n-l6\n+L6\n l7\n"},
        {"a_gap_splits",
         {{2}, {6}},
         1,
         header + "@@ -2,3 +2,3 @@\n l2\n-l3\n+L3\n l4\n@@ -6,3 +6,3 @@\n l6\n-l7\n+L7\n l8\n"},
        // Neighbouring changed lines: all "-" lines, then all "+" lines; a
        // line that is one change's context and another's line is changed.
        {"neighbours_grouped",
         {{3}, {4}},
         1,
         header + "@@ -3,4 +3,4 @@\n l3\n-l4\n-l5\n+L4\n+L5\n l6\n"},
        {"deselected_is_context",
         {{3}, {4, false}},
         1,
         header + "@@ -3,3 +3,3 @@\n l3\n-l4\n+L4\n l5\n"},
        {"unchanged_line_left_out",
         {{3, true, "l4"}, {9}},
         0,
         header + "@@ -10 +10 @@\n-l10\n+L10\n"},
        {"later_change_of_a_line_counts",
         {{3}, {3, true, "X"}},
         0,
         header + "@@ -4 +4 @@\n-l4\n+X\n"},
        {"nothing_changes", {{3, true, "l4"}, {5, false}}, 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(diff_of(c.edits, c.context), c.diff) << c.name;
}

TEST(UnifiedDiff, LabelWithoutPrefixes) {
    std::vector<Change> changes = changes_of({{0}}, 0);
    EXPECT_EQ(unified_diff("/elsewhere/f.txt", false, {&changes[0]}),
              "--- /elsewhere/f.txt\n+++ /elsewhere/f.txt\n@@ -1 +1 @@\n-l1\n+L1\n");
}

// Lines end as in the file, so that the diff applies to the file as it is;
// a new line ends as the line it replaces.
TEST(UnifiedDiff, LinesEndAsInTheFile) {
    struct Case {
        const char* name;
        std::string text;  // its line 1 holds "v1"
        std::string hunk;
    };
    const Case cases[] = {
        {"line_feeds", "a\nv1\nb\n", "@@ -1,3 +1,3 @@\n a\n-v1\n+v2\n b\n"},
        {"crlf", "a\r\nv1\r\nb\r\n", "@@ -1,3 +1,3 @@\n a\r\n-v1\r\n+v2\r\n b\r\n"},
        {"mixed", "a\nv1\r\nb", "@@ -1,3 +1,3 @@\n a\n-v1\r\n+v2\r\n b\n\\ No newline at end of file\n"},
        {"no_final_line_feed", "a\nv1",
         "@@ -1,2 +1,2 @@\n a\n-v1\n\\ No newline at end of file\n+v2\n"
         "\\ No newline at end of file\n"},
        {"lone_carriage_return_stays_in_its_line", "a\rx\nv1\r\r\n",
         "@@ -1,2 +1,2 @@\n a\rx\n-v1\r\r\n+v2\r\r\n"},
    };
    for (const Case& c : cases) {
        SharedLines lines = SharedLines::make();
        lines->file = "/p/f.txt";
        lines->text = c.text;
        lines->whole = true;
        lines->old_version = "v1";
        lines->new_version = "v2";
        lines->context = 1;
        Change change(lines, 1, c.text.find("v1"));
        EXPECT_EQ(unified_diff("f.txt", true, {&change}), header + c.hunk) << c.name;
    }
}

}  // namespace
}  // namespace qelm
