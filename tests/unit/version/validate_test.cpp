/*
 * Table-driven checks of validate_version: each row gives a case name, a file kind, an input, and
 * either the exact message expected or valid. One parameterised test runs every row. Since only
 * the first failing check's message comes back, many rows hold two faults to pin the order in
 * which the checks run. Messages quote the offending piece of input; simple and semver quote it
 * unchanged, while python quotes it lower-cased.
 */
#include "version/validate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/rows.hpp"

namespace qelm {
namespace {

// Short aliases keep each row on one line.
constexpr auto any = FileKind::any;
constexpr auto simple = FileKind::simple;
constexpr auto semver = FileKind::semver;
constexpr auto python = FileKind::python;

// An empty error means the input must be accepted; otherwise the whole message must match, byte
// for byte.
struct Row {
    const char* name;
    FileKind kind;
    std::string version;
    std::optional<std::string> error;  // nothing: valid
};

// Rows write valid rather than std::nullopt, which leaves error empty.
const std::nullopt_t valid = std::nullopt;

// GoogleTest uses this overload to print a parameter. Printing only the name keeps failure output
// short and keeps raw non-ASCII input bytes out of it.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ValidateVersion : public ::testing::TestWithParam<Row> {};

// Compares the full message, not just failure, so a row also fixes which check reports first.
TEST_P(ValidateVersion, GivesTheFirstFailingChecksMessage) {
    const Row& row = GetParam();
    auto result = validate_version(row.version, row.kind);
    // When the input was wrongly accepted, the text "(valid)" is compared instead, so the mismatch
    // shows without calling error() on a success.
    if (row.error)
        EXPECT_EQ(result.has_value() ? "(valid)" : result.error(), *row.error);
    else
        EXPECT_TRUE(result.has_value()) << result.error();
}

// The any kind accepts every input, including an empty string, prose and bytes that are not valid
// UTF-8.
const Row any_rows[] = {
    {"empty", any, "", valid},
    {"not_a_version", any, "not a version", valid},
    {"invalid_utf8", any, "\xFF\xFE", valid},
    {"dotted_capital_i", any, "\xC4\xB0", valid},
};
// GoogleTest prefixes each case with the instantiation name, so runs read as
// Any/ValidateVersion..., Simple/... and so on, and a failure shows its file kind.
INSTANTIATE_TEST_SUITE_P(Any, ValidateVersion, ::testing::ValuesIn(any_rows),
                         support::row_name<Row>);

// Simple wants exactly three dot-separated pieces; the count is checked before any number, so
// "v1.2" reports the shape. Each piece is an unsigned number up to 4294967295 and may carry
// leading zeros or one leading '+'. "0.0.0004294967295" passes and "4294967296" fails, so the
// limit applies to the value and not to the digit count. Pieces are checked left to right, so
// "v1.x.3" names the major. Empty input fails the shape with nothing quoted.
const Row simple_rows[] = {
    {"leading_zeros", simple, "01.002.0003", valid},
    {"plus_sign", simple, "1.+2.3", valid},
    {"largest_major", simple, "4294967295.0.0", valid},
    {"largest_patch_with_zeros", simple, "0.0.0004294967295", valid},
    {"major_too_large", simple, "4294967296.0.0", "Invalid major version component: 4294967296"},
    {"patch_too_large", simple, "0.0.4294967296", "Invalid patch version component: 4294967296"},
    {"twenty_digits", simple, "1.99999999999999999999.0",
     "Invalid minor version component: 99999999999999999999"},
    {"empty", simple, "", "Invalid simple version: . Expected format: major.minor.patch"},
    {"four_pieces", simple, "1.2.3.4",
     "Invalid simple version: 1.2.3.4. Expected format: major.minor.patch"},
    {"two_pieces", simple, "1.2",
     "Invalid simple version: 1.2. Expected format: major.minor.patch"},
    {"empty_last", simple, "1.2.", "Invalid patch version component: "},
    {"empty_middle", simple, "1..3", "Invalid minor version component: "},
    {"empty_first", simple, ".2.3", "Invalid major version component: "},
    {"negative", simple, "1.-2.3", "Invalid minor version component: -2"},
    {"lone_plus", simple, "1.2.+", "Invalid patch version component: +"},
    {"double_plus", simple, "1.++2.3", "Invalid minor version component: ++2"},
    {"leading_v", simple, "v1.2.3", "Invalid major version component: v1"},
    {"pre_release", simple, "1.2.3-rc1", "Invalid patch version component: 3-rc1"},
    {"trailing_space", simple, "1.2.3 ", "Invalid patch version component: 3 "},
    {"not_lower_cased", simple, "1.2.3RC", "Invalid patch version component: 3RC"},
    {"fullwidth_digit", simple, "\xEF\xBC\x91.2.3",
     "Invalid major version component: \xEF\xBC\x91"},
    {"first_bad_piece_wins", simple, "v1.x.3", "Invalid major version component: v1"},
    {"shape_before_numbers", simple, "v1.2",
     "Invalid simple version: v1.2. Expected format: major.minor.patch"},
};
INSTANTIATE_TEST_SUITE_P(Simple, ValidateVersion, ::testing::ValuesIn(simple_rows),
                         support::row_name<Row>);

// Semver splits off build metadata at the first '+' and checks it first, then the core before the
// first '-' for shape, then the core numbers, then the prerelease. Traced: "v1.2-x+y_z" reports
// y_z; "v1.2-x_" reports the shape of v1.2; "v1.2.3-x_" reports v1. In "1.2.3++" the build is "+".
// A leading '-' or '+' leaves an empty core. Upper case passes, and non-ASCII text is quoted as
// given.
const Row semver_rows[] = {
    {"pre_release_and_build", semver, "1.2.3-alpha.1+build.5", valid},
    {"hyphen_in_pre_release", semver, "1.2.3-alpha-1", valid},
    {"upper_case", semver, "1.2.3-RC.1", valid},
    {"leading_zeros", semver, "01.02.03-00", valid},
    {"hyphen_in_build", semver, "1.2.3+build-1", valid},
    {"largest_numbers", semver, "4294967295.4294967295.4294967295", valid},
    {"plus_in_core_is_build", semver, "1.2.3++", "Invalid build metadata: +"},
    {"empty", semver, "", "Version string cannot be empty"},
    {"empty_build", semver, "1.2.3+", "Invalid build metadata: "},
    {"underscore_in_build", semver, "1.2.3+build_1", "Invalid build metadata: build_1"},
    {"empty_pre_release", semver, "1.2.3-", "Invalid prerelease: "},
    {"empty_identifier", semver, "1.2.3-rc..1", "Invalid prerelease: rc..1"},
    {"two_pieces", semver, "1.2-beta", "Invalid semver: 1.2. Expected format: major.minor.patch"},
    {"four_pieces", semver, "1.2.3.4+x",
     "Invalid semver: 1.2.3.4. Expected format: major.minor.patch"},
    {"leading_hyphen", semver, "-1.2.3", "Invalid semver: . Expected format: major.minor.patch"},
    {"leading_plus", semver, "+1.2.3", "Invalid semver: . Expected format: major.minor.patch"},
    {"leading_v", semver, "v1.2.3", "Invalid major version: v1"},
    {"core_before_pre_release", semver, "1.2.x-!", "Invalid patch version: x"},
    {"attached_pre_release", semver, "1.2.3a1", "Invalid patch version: 3a1"},
    {"epoch", semver, "1!2.0.0", "Invalid major version: 1!2"},
    {"minor_too_large", semver, "1.4294967296.0", "Invalid minor version: 4294967296"},
    {"empty_middle", semver, "1..3", "Invalid minor version: "},
    {"fullwidth_digit", semver, "1.\xEF\xBC\x92.3", "Invalid minor version: \xEF\xBC\x92"},
    {"dotted_capital_i_kept", semver, "1.2.3-\xC4\xB0", "Invalid prerelease: \xC4\xB0"},
    {"sigma_kept", semver, "1.2.3+\xCE\xA3\xCE\xA3", "Invalid build metadata: \xCE\xA3\xCE\xA3"},
    {"kelvin_not_lower_cased", semver, "1.2.3-\xE2\x84\xAA", "Invalid prerelease: \xE2\x84\xAA"},
    {"build_before_shape", semver, "v1.2-x+y_z", "Invalid build metadata: y_z"},
    {"shape_before_numbers", semver, "v1.2-x_",
     "Invalid semver: v1.2. Expected format: major.minor.patch"},
    {"numbers_before_pre_release", semver, "v1.2.3-x_", "Invalid major version: v1"},
    {"first_bad_number_wins", semver, "1.x.y", "Invalid minor version: x"},
    {"empty_build_before_empty_pre_release", semver, "1.2.3-+", "Invalid build metadata: "},
};
INSTANTIATE_TEST_SUITE_P(Semver, ValidateVersion, ::testing::ValuesIn(semver_rows),
                         support::row_name<Row>);

const Row python_rows[] = {
    {"one_number", python, "1", valid},
    {"two_numbers", python, "1.0", valid},
    {"leading_zeros", python, "01.002", valid},
    {"upper_case_rc", python, "1.0.0RC1", valid},
    {"a", python, "1.0a1", valid},
    {"b", python, "1.0b2", valid},
    {"c", python, "1.0c3", valid},
    {"rc_without_number", python, "1.0rc", valid},
    {"alpha_without_number", python, "1.0alpha", valid},
    {"preview", python, "1.0preview2", valid},
    {"post", python, "1.0.post1", valid},
    {"dev_without_number", python, "1.0.dev", valid},
    {"post_dot_dev", python, "1.0.post1.dev2", valid},
    {"post_dev", python, "1.0.post1dev2", valid},
    {"pre_post_without_dot", python, "1.0a1post2", valid},
    {"pre_dot_dev", python, "1.0a1.dev2", valid},
    {"all_three_stages", python, "1.0rc1.post2.dev3", valid},
    {"doubled_post", python, "1.0.postpost3", valid},
    {"epoch", python, "2!1.0", valid},
    {"empty_epoch", python, "!1.0", valid},
    {"local", python, "1.0+local.7", valid},
    {"release_has_no_limit", python, "4294967296.99999999999999999999", valid},
    {"pre_number_has_no_limit", python, "1.0a99999999999999999999", valid},
    {"upper_case_local", python, "1.0+ABC", valid},
    {"kelvin_sign_lower_cases_to_k", python, "1.0+\xE2\x84\xAA", valid},
    {"marker_at_start", python, "a1", "Invalid release version: "},
    {"bad_epoch", python, "x!1.0", "Invalid epoch: x"},
    {"second_bang", python, "1!2!3", "Invalid release version: 2!3"},
    {"nothing_after_epoch", python, "1!", "Version string cannot be empty"},
    {"only_local", python, "+abc", "Version string cannot be empty"},
    {"empty", python, "", "Version string cannot be empty"},
    {"empty_local", python, "1.0+", "Invalid local version: "},
    {"hyphen_in_local", python, "1.0+a-b", "Invalid local version: a-b"},
    {"empty_local_piece", python, "1.0+a..b", "Invalid local version: a..b"},
    {"leading_v", python, "v1.0", "Invalid release version: v1.0"},
    {"empty_middle", python, "1..0", "Invalid release version: 1..0"},
    {"trailing_dot", python, "1.0.", "Invalid release version: 1.0."},
    {"marker_after_dot", python, "1.0.0.a1", "Invalid release version: 1.0.0."},
    {"hyphenated_pre_release", python, "1.0.0-rc1", "Invalid release version: 1.0.0-rc1"},
    {"pre_is_no_marker", python, "1.0pre1", "Invalid release version: 1.0pre1"},
    {"post_without_dot", python, "1.0post1", "Invalid release version: 1.0post1"},
    {"marker_after_letter", python, "1.0xa1", "Invalid release version: 1.0xa1"},
    {"later_occurrence_not_tried", python, "1.0-a.2a1", "Invalid release version: 1.0-a.2a1"},
    {"dot_post_counts_after_letter", python, "1.0x.post1", "Invalid release version: 1.0x"},
    {"two_pre_releases", python, "1.0a1b2", "Invalid version suffix: b2"},
    {"a_then_rc", python, "1.0a1rc2", "Invalid version suffix: rc2"},
    {"abc", python, "1.0.0abc", "Invalid version suffix: bc"},
    {"alphabet", python, "1.0alphabet", "Invalid version suffix: bet"},
    {"dot_before_pre_number", python, "1.0.0beta.4", "Invalid version suffix: .4"},
    {"dev_before_post", python, "1.0.dev1.post2", "Invalid version suffix: .post2"},
    {"two_posts", python, "1.0.post1.post2", "Invalid version suffix: .post2"},
    {"hyphen_after_pre", python, "1.0a1-x", "Invalid version suffix: -x"},
    {"message_lower_cased", python, "1.0.0X", "Invalid release version: 1.0.0x"},
    {"suffix_lower_cased", python, "1.0A1-X", "Invalid version suffix: -x"},
    {"dotted_capital_i", python,
     "\xC4\xB0"
     "1.0",
     "Invalid release version: i\xCC\x87"
     "1.0"},
    {"final_sigma_in_local", python, "1.0+\xCE\xA3\xCE\xA3",
     "Invalid local version: \xCF\x83\xCF\x82"},
    {"fullwidth_epoch", python, "\xEF\xBC\x91!1.0", "Invalid epoch: \xEF\xBC\x91"},
    {"fullwidth_letters", python,
     "1.0.0\xEF\xBC\xB2\xEF\xBC\xA3"
     "1",
     "Invalid release version: 1.0.0\xEF\xBD\x92\xEF\xBD\x83"
     "1"},
    {"epoch_before_local", python, "x!v1+a-b", "Invalid epoch: x"},
    {"local_before_release", python, "1!v1+a-b", "Invalid local version: a-b"},
    {"local_before_empty_public", python, "!+", "Invalid local version: "},
    {"release_before_suffix", python, "v1.0a1-x", "Invalid release version: v1.0"},
};
// Suffix rows show the order: an optional pre marker (a, b, c, rc, alpha, beta, preview) with an
// optional number, then post, then dev. Whatever the parse leaves is quoted: "1.0.0abc" matches a
// and leaves "bc", "alphabet" leaves "bet", and a second pre, a dev before a post, or a second
// post is left over. Post without a dot passes only after a pre marker.
INSTANTIATE_TEST_SUITE_P(Python, ValidateVersion, ::testing::ValuesIn(python_rows),
                         support::row_name<Row>);

}  // namespace
}  // namespace qelm
