/*
 * Runs validate_version over generated texts for every file kind. It checks that a repeated call
 * gives the same verdict and, on failure, the same non-empty message, and that the any kind never
 * fails. Very long inputs must finish and quote the whole input.
 */
#include <gtest/gtest.h>

#include "support/random_text.hpp"
#include "version/validate.hpp"

namespace qelm {
namespace {

constexpr FileKind all_kinds[] = {FileKind::any, FileKind::simple, FileKind::python,
                                  FileKind::semver};

TEST(ValidateRobustness, RandomTextsGiveOneAnswerOrOneMessage) {
    for (const std::string& text : support::random_texts()) {
        for (FileKind kind : all_kinds) {
            auto first = validate_version(text, kind);
            auto again = validate_version(text, kind);
            ASSERT_EQ(first.has_value(), again.has_value());
            if (first) continue;
            ASSERT_NE(kind, FileKind::any);
            ASSERT_FALSE(first.error().empty());
            ASSERT_EQ(first.error(), again.error());
        }
        // Three plain numbers are a version in every flavour.
        if (validate_version(text, FileKind::simple) && text.find('+') == std::string::npos) {
            // Plain numbers without a '+' pass semver and python too. A '+' is left out because
            // simple accepts "1.+2.3", while semver reads a '+' as the start of build metadata.
            ASSERT_TRUE(validate_version(text, FileKind::semver)) << text;
            ASSERT_TRUE(validate_version(text, FileKind::python)) << text;
        }
    }
}

TEST(ValidateRobustness, LongRuns) {
    for (const std::string& text : support::long_runs())
        for (FileKind kind : all_kinds) (void)validate_version(text, kind);

    // A run of 100000 digits passes python, whose release numbers have no limit, but as a simple
    // major it is above 4294967295.
    const std::string digits(100000, '7');
    EXPECT_TRUE(validate_version(digits, FileKind::python));
    EXPECT_EQ(validate_version(digits + ".0.0", FileKind::simple).error(),
              "Invalid major version component: " + digits);
    const std::string dots(100000, '.');
    EXPECT_EQ(validate_version(dots, FileKind::python).error(), "Invalid release version: " + dots);
    EXPECT_EQ(validate_version(dots, FileKind::semver).error(),
              "Invalid semver: " + dots + ". Expected format: major.minor.patch");
}

}  // namespace
}  // namespace qelm
