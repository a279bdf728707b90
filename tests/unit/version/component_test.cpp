/*
 * Tests the pieces that turn version text into numbers. A single piece is read as an unsigned
 * 32-bit value, text is cut at dots, the part between an epoch and a local label is taken, and
 * three pieces become release numbers with the first bad one named in the error. Markers such as
 * "rc" count only in certain positions, and when several are given the earliest counting one wins.
 */
#include "version/component.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version/marker.hpp"

namespace qelm {
namespace {

TEST(ParseComponent, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::uint32_t> value;
    };
    // Only ASCII digits are accepted, with at most one leading "+", any number of leading zeros
    // and a value up to 4294967295. Spaces, a minus sign, a full-width digit or an embedded NUL
    // all give nullopt.
    const Case cases[] = {
        {"zero", "0", 0},
        {"leading_zeros", "007", 7},
        {"plus", "+1", 1},
        {"largest", "4294967295", 4294967295u},
        {"largest_with_zeros", "+0004294967295", 4294967295u},
        {"one_above", "4294967296", std::nullopt},
        {"far_above", "99999999999999999999999", std::nullopt},
        {"empty", "", std::nullopt},
        {"lone_plus", "+", std::nullopt},
        {"lone_minus", "-", std::nullopt},
        {"negative", "-1", std::nullopt},
        {"double_plus", "++1", std::nullopt},
        {"leading_space", " 1", std::nullopt},
        {"trailing_space", "1 ", std::nullopt},
        {"fullwidth_digit", "\xEF\xBC\x91", std::nullopt},
        {"nul_byte", std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_component(c.text), c.value) << c.name;
}

TEST(SplitAtDots, KeepsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split_at_dots(""), Pieces{""});
    // n dots always give n+1 pieces, so a trailing dot adds an empty last piece.
    EXPECT_EQ(split_at_dots("1.2."), (Pieces{"1", "2", ""}));
    EXPECT_EQ(split_at_dots("1..2"), (Pieces{"1", "", "2"}));
    EXPECT_EQ(split_at_dots("."), (Pieces{"", ""}));
}

TEST(StripEpochAndLocal, FirstBangAndFirstPlusAfterIt) {
    // Cutting after the first "!" gives "2!3+a+b", then cutting at the first "+" gives "2!3".
    EXPECT_EQ(strip_epoch_and_local("1!2!3+a+b"), "2!3");
    EXPECT_EQ(strip_epoch_and_local("x!1.0+local"), "1.0");
    EXPECT_EQ(strip_epoch_and_local("+1!2"), "2");  // a "+" before the "!" goes with the epoch
    EXPECT_EQ(strip_epoch_and_local("1.0"), "1.0");
}

TEST(ReadReleaseNumbers, FirstFailingPieceNamed) {
    std::vector<std::string_view> good{"01", "+2", "4294967295"};
    auto numbers = read_release_numbers(good, " version: ");
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(*numbers, (std::array<std::uint32_t, 3>{1, 2, 4294967295u}));
    std::vector<std::string_view> bad{"1", "x", "y"};
    // The second piece "x" fails first, so the message names the minor part and ends with the
    // label followed by "x"; "y" is never reported.
    EXPECT_EQ(read_release_numbers(bad, " version: ").error(), "Invalid minor version: x");
}

TEST(CountingOccurrence, OnlyTheFirstOccurrenceAndOnlyAfterDotOrDigit) {
    struct Case {
        const char* name;
        std::string_view text, marker;
        AtStart at_start;
        std::optional<std::size_t> at;
    };
    // Only the first occurrence is tried. It counts right after an ASCII digit or a dot, or at
    // position 0 under AtStart::counts; "1.a" gives 2. In the multibyte case the byte before "a"
    // belongs to the accented letter, not to a digit.
    const Case cases[] = {
        {"at_start_counts", "a1", "a", AtStart::counts, 0},
        {"at_start_never", "a1", "a", AtStart::never, std::nullopt},
        {"after_digit", "1a", "a", AtStart::never, 1},
        {"after_dot", "1.a", "a", AtStart::never, 2},
        {"after_letter", "xa1", "a", AtStart::counts, std::nullopt},
        {"after_hyphen", "1-a", "a", AtStart::counts, std::nullopt},
        {"later_never_tried", "xa1a", "a", AtStart::counts, std::nullopt},
        {"dotted_marker_after_digit", "1.post", ".post", AtStart::counts, 1},
        {"dotted_marker_after_letter", "x.post", ".post", AtStart::counts, std::nullopt},
        {"absent", "1.2.3", "rc", AtStart::counts, std::nullopt},
        {"after_multibyte",
         "1\xC3\xA9"
         "a",
         "a", AtStart::counts, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counting_occurrence(c.text, c.marker, c.at_start), c.at) << c.name;
}

TEST(EarliestCounting, LowestCountingPositionWins) {
    // "rc" sits at 3 after the digit 0 and "a" sits at 6 after the digit 1; both count, and the
    // lower position, 3, wins.
    EXPECT_EQ(earliest_counting("1.0rc1a", {"a", "rc"}), 3u);
    // "a" first occurs after a letter and so never counts, even though a later one would.
    EXPECT_EQ(earliest_counting("1.0xa.2a1", {"a"}), std::nullopt);
    EXPECT_EQ(earliest_counting("a", {"a", "b"}), 0u);
    EXPECT_EQ(earliest_counting("", {"a"}), std::nullopt);
}

}  // namespace
}  // namespace qelm
