#include <gtest/gtest.h>

#include "cast/cast.hpp"
#include "support/random_text.hpp"
#include "version/validate.hpp"

namespace qelm {
namespace {

// A simple cast, when it succeeds, is a valid simple version; a semver cast
// has a valid core, so only its pre-release tag can be wrong.
void check_cast(const std::string& text) {
    ASSERT_EQ(cast_version(text, FileKind::any).value_or("?"), text);
    ASSERT_EQ(cast_version(text, FileKind::python).value_or("?"), text);
    if (auto to_simple = cast_version(text, FileKind::simple)) {
        ASSERT_TRUE(validate_version(*to_simple, FileKind::simple)) << text;
    }
    auto to_semver = cast_version(text, FileKind::semver);
    if (!to_semver) {
        ASSERT_TRUE(to_semver.error().starts_with("Cannot cast '")) << text;
        return;
    }
    auto check = validate_version(*to_semver, FileKind::semver);
    if (!check) {
        ASSERT_TRUE(check.error().starts_with("Invalid prerelease: ")) << text;
    }
}

TEST(CastRobustness, RandomTexts) {
    for (const std::string& text : support::random_texts()) check_cast(text);
}

TEST(CastRobustness, LongRuns) {
    for (const std::string& text : support::long_runs()) check_cast(text);

    const std::string digits(100000, '1');
    EXPECT_EQ(cast_version("1.2rc" + digits, FileKind::semver).value_or("?"), "1.2.0-rc." + digits);
    std::string many_pieces;
    for (int i = 0; i < 50000; ++i) many_pieces += "1.";
    EXPECT_EQ(cast_version(many_pieces + "1", FileKind::simple).value_or("?"), "1.1.1");
}

}  // namespace
}  // namespace qelm
