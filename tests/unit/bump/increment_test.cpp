/*
 * Checks bump_version, which turns a current version text and a target into either the new version
 * text or an error text. A worked table applies all nine named targets to each of many current
 * versions, from plain release numbers to hyphenated, dotted, upper-case, epoch and local forms.
 * Further tables each pair one current version with one target: they pin down parsing edges,
 * targets that are taken as an explicit version, and the refusal to increment past the largest
 * number.
 */
#include "bump/increment.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/rows.hpp"

namespace qelm {
namespace {

// This order fixes which column of each WorkedRow's next array belongs to which target, so
// reordering one without the other misaligns every expectation.
constexpr std::array<const char*, 9> targets = {"major", "minor", "patch", "release", "alpha",
                                                "beta",  "rc",    "post",  "dev"};

// One current version and its new version for each target, in the order above.
struct WorkedRow {
    // What PrintTo prints for the row.
    const char* name;
    std::string current;
    // Holds the expected result for targets[i] at index i. For example, with "1.2.3a1", index 2
    // (patch) expects "1.2.3", dropping the pre-release instead of raising the patch, while index
    // 4 (alpha) expects "1.2.3a2".
    std::array<const char*, 9> next;
};

// Lets googletest print a failing parameter by its row name instead of as a byte dump of the
// struct.
void PrintTo(const WorkedRow& row, std::ostream* os) { *os << row.name; }

class BumpWorkedTable : public ::testing::TestWithParam<WorkedRow> {};

TEST_P(BumpWorkedTable, EveryTarget) {
    const WorkedRow& row = GetParam();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto result = bump_version(row.current, targets[i]);
        // An error is shown as "(error: text)" so that it can never equal an expected version;
        // every worked row expects success for all nine targets.
        EXPECT_EQ(result.has_value() ? *result : "(error: " + result.error() + ")", row.next[i])
            << row.current << " with target " << targets[i];
    }
}

// Across each row, release always gives the bare three numbers. Patch gives them unchanged when
// any pre-, post- or dev part was read (1.2.3.post1 gives 1.2.3), but raises the patch when no
// such part was read (1.2.3-SNAPSHOT gives 1.2.4). A pre-release target of the same kind raises
// its number, and one of another kind restarts at 1. Post keeps a pre-release but drops dev, and
// dev keeps everything before it. A missing number counts as 0, so 1.2.3-alpha reads as a0 and
// post gives 1.2.3a0.post1.
const WorkedRow worked_rows[] = {
    {"plain",
     "1.2.3",
     {"2.0.0", "1.3.0", "1.2.4", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
    {"alpha",
     "1.2.3a1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a2", "1.2.3b1", "1.2.3rc1", "1.2.3a1.post1",
      "1.2.3a1.dev1"}},
    {"beta",
     "1.2.3b2",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b3", "1.2.3rc1", "1.2.3b2.post1",
      "1.2.3b2.dev1"}},
    {"rc",
     "1.2.3rc1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc2", "1.2.3rc1.post1",
      "1.2.3rc1.dev1"}},
    {"post",
     "1.2.3.post1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post2",
      "1.2.3.post1.dev1"}},
    {"dev",
     "1.2.3.dev4",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev5"}},
    {"rc_post_dev",
     "1.2.3rc1.post2.dev3",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc2", "1.2.3rc1.post3",
      "1.2.3rc1.post2.dev4"}},
    {"hyphen_beta",
     "1.2.3-beta.2",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b3", "1.2.3rc1", "1.2.3b2.post1",
      "1.2.3b2.dev1"}},
    {"hyphen_rc",
     "1.2.3-rc.1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc2", "1.2.3rc1.post1",
      "1.2.3rc1.dev1"}},
    {"hyphen_alpha_without_number",
     "1.2.3-alpha",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3a0.post1",
      "1.2.3a0.dev1"}},
    {"preview",
     "1.2.3preview2",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc3", "1.2.3rc2.post1",
      "1.2.3rc2.dev1"}},
    {"c",
     "1.2.3c1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc2", "1.2.3rc1.post1",
      "1.2.3rc1.dev1"}},
    {"dot_alpha",
     "1.2.3.alpha1",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a2", "1.2.3b1", "1.2.3rc1", "1.2.3a1.post1",
      "1.2.3a1.dev1"}},
    {"two_numbers",
     "2.0",
     {"3.0.0", "2.1.0", "2.0.1", "2.0.0", "2.0.0a1", "2.0.0b1", "2.0.0rc1", "2.0.0.post1",
      "2.0.0.dev1"}},
    {"one_number",
     "2",
     {"3.0.0", "2.1.0", "2.0.1", "2.0.0", "2.0.0a1", "2.0.0b1", "2.0.0rc1", "2.0.0.post1",
      "2.0.0.dev1"}},
    {"epoch",
     "1!2.3.4",
     {"3.0.0", "2.4.0", "2.3.5", "2.3.4", "2.3.4a1", "2.3.4b1", "2.3.4rc1", "2.3.4.post1",
      "2.3.4.dev1"}},
    {"local",
     "1.2.3+local.7",
     {"2.0.0", "1.3.0", "1.2.4", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
    {"snapshot",
     "1.2.3-SNAPSHOT",
     {"2.0.0", "1.3.0", "1.2.4", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
    {"hyphen_preview",
     "1.2.3-preview.1",
     {"2.0.0", "1.3.0", "1.2.4", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
    {"dev_without_dot",
     "1.2.3dev",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
    {"post_without_number",
     "1.2.3.post",
     {"2.0.0", "1.3.0", "1.2.3", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.post0.dev1"}},
    {"leading_zeros",
     "01.02.03",
     {"2.0.0", "1.3.0", "1.2.4", "1.2.3", "1.2.3a1", "1.2.3b1", "1.2.3rc1", "1.2.3.post1",
      "1.2.3.dev1"}},
};
// Results are always written with at least three numbers and without epoch, local label or leading
// zeros: 2 with patch gives 2.0.1, 1!2.3.4 with major gives 3.0.0, and 01.02.03 with minor gives
// 1.3.0.
INSTANTIATE_TEST_SUITE_P(Worked, BumpWorkedTable, ::testing::ValuesIn(worked_rows),
                         support::row_name<WorkedRow>);

// Further cases: one current version and one target each.
struct Row {
    const char* name;
    std::string current;
    // Either one of the nine named targets or any other text; the explicit rows expect any other
    // text to come back unchanged as the new version.
    std::string target;
    std::string expected;  // the new version, or the error text
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BumpVersion : public ::testing::TestWithParam<Row> {};

TEST_P(BumpVersion, GivesNewVersionOrError) {
    const Row& row = GetParam();
    auto result = bump_version(row.current, row.target);
    // Unlike the worked table, a value and an error text compare alike here, so an expected string
    // is a version or an error only by what its row says.
    EXPECT_EQ(result.has_value() ? *result : result.error(), row.expected);
}

// These rows cover reading the current version. A leading v is not stripped, and letters are
// lower-cased, both in error texts and when reading (1.2.3RC1 still reads as rc1). Only the marker
// right after the digits is read, and an attached number stops at the first non-digit. A pre, post
// or dev number too large to read counts as 0, but a too-large major is refused. A plus starts the
// local label wherever it appears, even inside the release numbers.
const Row edge_rows[] = {
    {"leading_v", "v1.2.3", "patch", "Invalid major version: v1"},
    {"leading_v_with_release_target", "v1.2.3", "release", "Invalid major version: v1"},
    {"letter_minor", "1.x.3", "major", "Invalid minor version: x"},
    {"upper_case_read_lower", "1.2.3RC1", "rc", "1.2.3rc2"},
    {"upper_case_v_named_lower", "V1.2.3", "minor", "Invalid major version: v1"},
    {"empty_current", "", "patch", "Invalid major version: "},
    {"digits_after_attached_marker_stop", "1.2.3rc1x", "rc", "1.2.3rc2"},
    {"after_hyphen_whole_rest_is_number", "1.2.3-rc.1x", "rc", "1.2.3rc1"},
    {"hyphen_beta_not_attached", "1.2.3-beta.1", "beta", "1.2.3b2"},
    {"attached_then_hyphen_cut", "1.2.3-1a2", "alpha", "1.2.3a3"},
    {"attached_then_hyphen_cut_release", "1.2.3-1a2", "release", "1.2.3"},
    {"marker_after_dot_leaves_empty_patch", "1.2.rc1", "rc", "Invalid patch version: "},
    {"marker_after_two_numbers", "1.2rc1", "rc", "1.2.0rc2"},
    {"marker_at_start_not_accepted", "a1", "alpha", "Invalid major version: a1"},
    {"later_occurrence_not_tried", "1.2.3-b.4b5", "beta", "1.2.3b1"},
    {"marker_after_letter_not_accepted", "1.2.3xa1", "alpha", "Invalid patch version: 3xa1"},
    {"dev_before_post_swallows_it", "1.2.3.dev1.post2", "dev", "1.2.3.dev1"},
    {"unreadable_dev_number_is_zero", "1.2.3.devx", "dev", "1.2.3.dev1"},
    {"too_large_pre_number_is_zero", "1.2.3rc4294967296", "rc", "1.2.3rc1"},
    {"too_large_post_number_is_zero", "1.2.3.post99999999999", "post", "1.2.3.post1"},
    {"plus_starts_local_label_before_post_number", "1.2.3.post+4", "post", "1.2.3.post1"},
    {"parts_beyond_third_ignored", "1.2.3.4.x", "major", "2.0.0"},
    {"empty_fourth_part_ignored", "1.2.3.", "patch", "1.2.4"},
    {"plus_starts_local_label_inside_numbers", "1.+2.3", "patch", "Invalid minor version: "},
    {"local_label_first", "+1.2.3", "patch", "Invalid major version: "},
    {"major_too_large", "4294967296.0.0", "patch", "Invalid major version: 4294967296"},
    {"dotted_capital_i",
     "\xC4\xB0"
     "1.2.3",
     "patch",
     "Invalid major version: i\xCC\x87"
     "1"},
    {"final_sigma", "1.2.3\xCE\xA3\xCE\xA3", "patch", "Invalid patch version: 3\xCF\x83\xCF\x82"},
    {"fullwidth_digit", "\xEF\xBC\x91.2.3", "patch", "Invalid major version: \xEF\xBC\x91"},
    {"kelvin_sign_after_hyphen_dropped", "1.2.3-\xE2\x84\xAA", "patch", "1.2.4"},
};
INSTANTIATE_TEST_SUITE_P(Edges, BumpVersion, ::testing::ValuesIn(edge_rows),
                         support::row_name<Row>);

// Any target that is not exactly one of the nine lower-case names comes back byte for byte, with
// spaces, case and empty text kept. The current version is then not read at all, so "not a
// version" gives no error.
const Row explicit_rows[] = {
    {"version", "1.2.3", "2.0.0", "2.0.0"},
    {"other_case", "1.2.3", "Major", "Major"},
    {"leading_space", "1.2.3", " patch", " patch"},
    {"trailing_space", "1.2.3", "patch ", "patch "},
    {"empty", "1.2.3", "", ""},
    {"current_not_looked_at", "not a version", "3.0.0rc1", "3.0.0rc1"},
    {"bytes_kept", "1.2.3", "V2\xFF", "V2\xFF"},
};
INSTANTIATE_TEST_SUITE_P(Explicit, BumpVersion, ::testing::ValuesIn(explicit_rows),
                         support::row_name<Row>);

// Incrementing a number that is already the largest is refused; only the
// number being incremented matters.
const Row largest_rows[] = {
    {"major", "4294967295.0.0", "major",
     "Cannot increment major version: 4294967295 is the largest value"},
    {"minor", "1.4294967295.0", "minor",
     "Cannot increment minor version: 4294967295 is the largest value"},
    {"patch", "1.2.4294967295", "patch",
     "Cannot increment patch version: 4294967295 is the largest value"},
    {"alpha", "1.2.3a4294967295", "alpha",
     "Cannot increment alpha number: 4294967295 is the largest value"},
    {"beta", "1.2.3-beta.4294967295", "beta",
     "Cannot increment beta number: 4294967295 is the largest value"},
    {"rc", "1.2.3rc4294967295", "rc",
     "Cannot increment rc number: 4294967295 is the largest value"},
    {"post", "1.2.3.post4294967295", "post",
     "Cannot increment post-release number: 4294967295 is the largest value"},
    {"dev", "1.2.3.dev4294967295", "dev",
     "Cannot increment development release number: 4294967295 is the largest value"},
    {"major_with_largest_minor", "1.4294967295.4294967295", "major", "2.0.0"},
    {"minor_with_largest_patch", "1.2.4294967295", "minor", "1.3.0"},
    {"patch_only_released", "1.2.4294967295rc1", "patch", "1.2.4294967295"},
    {"release", "4294967295.4294967295.4294967295", "release", "4294967295.4294967295.4294967295"},
    {"other_pre_release_restarts", "1.2.3a4294967295", "beta", "1.2.3b1"},
    {"dev_keeps_largest_post", "1.2.3.post4294967295", "dev", "1.2.3.post4294967295.dev1"},
    {"post_drops_largest_dev", "1.2.3.dev4294967295", "post", "1.2.3.post1"},
    {"pre_release_with_largest_patch", "4294967295.4294967295.4294967295", "alpha",
     "4294967295.4294967295.4294967295a1"},
};
// 4294967295 is the largest number that is read, and 4294967296 is already refused when parsed.
// Patch on 1.2.4294967295rc1 only drops the rc and succeeds.
INSTANTIATE_TEST_SUITE_P(Largest, BumpVersion, ::testing::ValuesIn(largest_rows),
                         support::row_name<Row>);

}  // namespace
}  // namespace qelm
