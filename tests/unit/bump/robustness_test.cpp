/*
 * Feeds random texts and very long runs to bump_version and validate_or_cast, and checks only
 * properties that must hold for every input. A bump may fail, but any result must validate as a
 * python version. Release-component bumps of a valid simple version must stay simple. Any target
 * that is not a component name comes back as the new version unchanged. validate_or_cast never
 * returns a version that is invalid for the requested kind, and under the error policy it returns
 * its input untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bump/increment.hpp"
#include "bump/policy.hpp"
#include "support/random_text.hpp"
#include "version/validate.hpp"

namespace qelm {
namespace {

// The targets that name a component to bump; the last check in the first test treats every other
// target string as an explicit version.
constexpr std::string_view components[] = {"major", "minor", "patch", "release", "alpha",
                                           "beta",  "rc",    "post",  "dev"};

TEST(BumpRobustness, ComponentTargetsGiveErrorOrValidVersion) {
    for (const std::string& text : support::random_texts()) {
        // Computed once per text, because it decides whether the release bumps below must also
        // give a simple version.
        bool simple = validate_version(text, FileKind::simple).has_value();
        for (std::string_view target : components) {
            auto next = bump_version(text, target);
            // Failing is allowed for any input; only successful bumps are checked.
            if (!next) continue;
            // The fixed spelling of a new version is always a python version.
            ASSERT_TRUE(validate_version(*next, FileKind::python)) << text << " " << target;
            bool release_target =
                target == "major" || target == "minor" || target == "patch" || target == "release";
            // Only major, minor, patch and release bumps are held to the simple form here; the
            // pre-release and post/dev targets are not.
            if (simple && release_target) {
                ASSERT_TRUE(validate_version(*next, FileKind::simple)) << text << " " << target;
            }
        }
        // Any other target is an explicit version and comes back unchanged.
        if (std::ranges::find(components, text) == std::end(components)) {
            // 1.2.3 is just a valid starting version; "?" stands for a failed bump, so a failure
            // shows as a mismatch rather than a throw.
            ASSERT_EQ(bump_version("1.2.3", text).value_or("?"), text);
        }
    }
}

TEST(BumpRobustness, ValidateOrCastResultIsValidForTheFile) {
    for (const std::string& text : support::random_texts()) {
        for (FileKind kind :
             {FileKind::any, FileKind::simple, FileKind::python, FileKind::semver}) {
            for (OnInvalidVersion policy : {OnInvalidVersion::error, OnInvalidVersion::cast}) {
                auto used = validate_or_cast(text, kind, policy, "f");
                if (!used) continue;
                // Whatever the policy, a returned version must pass validation for the kind it was
                // asked for.
                ASSERT_TRUE(validate_version(*used, kind)) << text;
                if (policy == OnInvalidVersion::error) {
                    // The error policy may refuse a text but never rewrite it.
                    ASSERT_EQ(*used, text);
                }
            }
        }
    }
}

TEST(BumpRobustness, LongRuns) {
    // These calls only have to finish; their results are not checked.
    for (const std::string& text : support::long_runs()) {
        (void)bump_version(text, "dev");
        (void)validate_or_cast(text, FileKind::semver, OnInvalidVersion::cast, "f");
    }
    const std::string digits(100000, '9');
    // A major field of 100000 nines is refused, and the error repeats the whole text.
    EXPECT_EQ(bump_version(digits, "patch").error(), "Invalid major version: " + digits);
    // Bumping rc on an rc number of 100000 digits gives rc1 rather than an error.
    EXPECT_EQ(bump_version("1.2.3rc" + digits, "rc").value_or("?"), "1.2.3rc1");
    // A text of only dots has an empty major field, so the error ends with an empty value.
    EXPECT_EQ(bump_version(std::string(100000, '.'), "minor").error(), "Invalid major version: ");
}

}  // namespace
}  // namespace qelm
