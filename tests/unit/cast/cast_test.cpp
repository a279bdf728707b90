/*
 * Table-driven tests of cast_version, which turns a version text into a text of the requested
 * FileKind or returns an error message. Each Row holds one input, its kind and either the expected
 * cast or, when fails is set, the expected message. The parameterized CastVersion fixture runs
 * every row through the same check, and the rows are split into a semver suite and a simple suite.
 * A last plain test checks that the any and python kinds hand the text back untouched.
 */
#include "cast/cast.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/rows.hpp"

namespace qelm {
namespace {

constexpr auto simple = FileKind::simple;
constexpr auto semver = FileKind::semver;

struct Row {
    const char* name;
    FileKind kind;
    std::string version;
    std::string expected;  // the cast text, or the error message
    // Defaults to false, so success rows need only four fields.
    bool fails = false;
};

// gtest prints a failing parameter through this overload, found by argument-dependent lookup;
// printing only the name keeps failure output short.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class CastVersion : public ::testing::TestWithParam<Row> {};

TEST_P(CastVersion, GivesTextOrMessage) {
    const Row& row = GetParam();
    auto result = cast_version(row.version, row.kind);
    // The outcome the row does not expect is wrapped in a marker, such as '(error: ...)' for a
    // failed cast on a success row, so it can never equal expected by chance and the failure shows
    // which path ran.
    if (row.fails)
        EXPECT_EQ(result.has_value() ? "(cast to " + *result + ")" : result.error(), row.expected);
    else
        EXPECT_EQ(result.has_value() ? *result : "(error: " + result.error() + ")", row.expected);
}

// Semver casts lower-case the text, map a/alpha to alpha, b to beta and rc/c/preview to rc, pad or
// cut the release to three numbers, and drop epoch, local label, post, dev and a hyphen tag. For
// '1.0RC1' the text becomes '1.0rc1', release '1.0' is padded to '1.0.0' and marker rc takes
// number 1, giving '1.0.0-rc.1'. Whatever follows the marker is kept to the end ('a1b2' gives
// 'alpha.1b2'), and a missing number leaves a trailing dot.
const Row semver_rows[] = {
    {"a", semver, "1.0.0a1", "1.0.0-alpha.1"},
    {"alpha", semver, "1.0.0alpha2", "1.0.0-alpha.2"},
    {"b", semver, "1.0.0b3", "1.0.0-beta.3"},
    {"rc", semver, "1.0.0rc1", "1.0.0-rc.1"},
    {"c", semver, "1.0.0c1", "1.0.0-rc.1"},
    {"preview", semver, "1.0.0preview4", "1.0.0-rc.4"},
    {"upper_case", semver, "1.0RC1", "1.0.0-rc.1"},
    {"dot_before_number", semver, "1.0.0alpha.1", "1.0.0-alpha.1"},
    {"number_runs_to_end", semver, "1.0.0a1b2", "1.0.0-alpha.1b2"},
    {"letters_after_number", semver, "1.0rc1x", "1.0.0-rc.1x"},
    {"beta_without_number", semver, "1.0.0beta", "1.0.0-beta."},
    {"c_alone", semver, "1.0.0c", "1.0.0-rc."},
    {"a_alone", semver, "1.0.0a", "1.0.0-alpha."},
    {"rc_alone", semver, "1.0.0rc", "1.0.0-rc."},
    {"preview_without_number", semver, "1.0.0preview", "1.0.0-rc."},
    {"post_dropped", semver, "1.0.0.post1", "1.0.0"},
    {"dev_dropped", semver, "1.0.0.dev2", "1.0.0"},
    {"pre_then_dev", semver, "1.0.0a1.dev2", "1.0.0-alpha.1"},
    {"pre_then_post", semver, "1.0.0rc1.post1", "1.0.0-rc.1"},
    {"pre_then_post_then_dev", semver, "1.0.0b1.post2.dev3", "1.0.0-beta.1"},
    {"epoch_dropped", semver, "2!1.0.0", "1.0.0"},
    {"local_dropped", semver, "1.0.0+ubuntu1", "1.0.0"},
    {"two_numbers", semver, "1.2", "1.2.0"},
    {"one_number", semver, "7", "7.0.0"},
    {"four_numbers", semver, "1.2.3.4", "1.2.3"},
    {"leading_zeros_kept", semver, "01.2", "01.2.0"},
    {"hyphen_pre_release_dropped", semver, "1.0-rc1", "1.0.0"},
    {"largest", semver, "4294967295.0.0", "4294967295.0.0"},
    {"valid_semver_loses_pre_release", semver, "1.2.3-alpha.1", "1.2.3"},
    {"kelvin_sign_lower_cased", semver, "1.0.0\xE2\x84\xAA",
     "Cannot cast '1.0.0k' to semver: invalid part '0k'", true},
    {"leading_v", semver, "v1.0.0", "Cannot cast 'v1.0.0' to semver: invalid part 'v1'", true},
    {"upper_case_quoted_lower", semver, "1.X.0", "Cannot cast '1.x.0' to semver: invalid part 'x'",
     true},
    {"cast_text_quoted", semver, "2!V1.0+abc", "Cannot cast 'v1.0' to semver: invalid part 'v1'",
     true},
    {"empty", semver, "", "Cannot cast '' to semver: invalid part ''", true},
    {"empty_release", semver, "a1", "Cannot cast 'a1' to semver: invalid part ''", true},
    {"empty_middle", semver, "1..2", "Cannot cast '1..2' to semver: invalid part ''", true},
    {"marker_after_dot", semver, "1.0.0.a1", "Cannot cast '1.0.0.a1' to semver: invalid part ''",
     true},
    {"pre_is_no_marker", semver, "1.0pre1", "Cannot cast '1.0pre1' to semver: invalid part '0pre1'",
     true},
    {"too_large", semver, "99999999999.0.0",
     "Cannot cast '99999999999.0.0' to semver: invalid part '99999999999'", true},
    {"one_above_largest", semver, "1.4294967296",
     "Cannot cast '1.4294967296' to semver: invalid part '4294967296'", true},
    {"second_bang", semver, "1!2!3", "Cannot cast '2!3' to semver: invalid part '2!3'", true},
    {"later_occurrence_not_tried", semver, "1.0.0xb2b1",
     "Cannot cast '1.0.0xb2b1' to semver: invalid part '0xb2b1'", true},
    {"dropped_pieces_still_checked", semver, "1.2.3.x",
     "Cannot cast '1.2.3.x' to semver: invalid part 'x'", true},
    {"dotted_capital_i", semver, "1.\xC4\xB0",
     "Cannot cast '1.i\xCC\x87' to semver: invalid part 'i\xCC\x87'", true},
    {"final_sigma", semver, "1.0\xCE\xA3\xCE\xA3",
     "Cannot cast '1.0\xCF\x83\xCF\x82' to semver: invalid part '0\xCF\x83\xCF\x82'", true},
    {"fullwidth_digit", semver, "\xEF\xBC\x91.0",
     "Cannot cast '\xEF\xBC\x91.0' to semver: invalid part '\xEF\xBC\x91'", true},
};
// Errors quote the lower-cased text left after the epoch and local label are removed, and name the
// dot piece that fails, so '2!V1.0+abc' quotes 'v1.0' and 'v1'. Only the first '!' ends the epoch,
// a fourth piece is still checked before it is cut, and 4294967295 is the largest number taken.
// The fourth argument is the name generator gtest uses for each instantiated test.
INSTANTIATE_TEST_SUITE_P(Semver, CastVersion, ::testing::ValuesIn(semver_rows),
                         support::row_name<Row>);

// Simple casts drop any pre-release tag as well, so '1.0.0a1' gives '1.0.0'. A '+' starts the
// local label even inside the release: '1.+2' leaves '1.', whose empty piece fails. Whitespace is
// not trimmed.
const Row simple_rows[] = {
    {"pre_release_dropped", simple, "1.0.0a1", "1.0.0"},
    {"two_numbers", simple, "1.2", "1.2.0"},
    {"four_numbers", simple, "1.2.3.4", "1.2.3"},
    {"hyphen_pre_release_dropped", simple, "1.0.0-beta.1", "1.0.0"},
    {"epoch_dropped", simple, "2!1.0", "1.0.0"},
    {"local_dropped", simple, "1.0+local", "1.0.0"},
    {"post_and_dev_dropped", simple, "1.0rc1.post2.dev3", "1.0.0"},
    {"plus_starts_the_local_label", simple, "1.+2",
     "Cannot cast '1.' to simple version: invalid part ''", true},
    {"leading_v", simple, "v1", "Cannot cast 'v1' to simple version: invalid part 'v1'", true},
    {"bad_fourth_piece", simple, "1.2.3.x",
     "Cannot cast '1.2.3.x' to simple version: invalid part 'x'", true},
    {"empty", simple, "", "Cannot cast '' to simple version: invalid part ''", true},
    {"trailing_space", simple, "1.2.3 ",
     "Cannot cast '1.2.3 ' to simple version: invalid part '3 '", true},
};
INSTANTIATE_TEST_SUITE_P(Simple, CastVersion, ::testing::ValuesIn(simple_rows),
                         support::row_name<Row>);

// The any and python kinds accept every text, including empty text and arbitrary bytes, and return
// it as given.
TEST(CastVersion, AnyAndPythonReturnTheTextUnchanged) {
    for (std::string text : {"", "1.0", "not a version", "V1.0.0RC1", "\xFF\xC4\xB0"}) {
        for (FileKind kind : {FileKind::any, FileKind::python}) {
            auto result = cast_version(text, kind);
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, text);
        }
    }
}

}  // namespace
}  // namespace qelm
