/*
 * Tests compare_versions for each version flavour. An ascending list is compared pairwise in both
 * directions, each entry also against itself, so one list checks ordering, antisymmetry and
 * equality together. Further cases show different spellings of the same version comparing equal,
 * and no result when the flavour is any or a text is not valid for the chosen flavour.
 */
#include "version/order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelm {
namespace {

// Each list in ascending order: every earlier entry comes before every later one.
void expect_ascending(FileKind kind, const std::vector<std::string>& versions) {
    // All n² pairs are compared, including i equal to j, so each entry must also compare equal to
    // itself; i <=> j gives the expected result from list positions.
    for (std::size_t i = 0; i < versions.size(); ++i)
        for (std::size_t j = 0; j < versions.size(); ++j) {
            auto order = compare_versions(kind, versions[i], versions[j]);
            ASSERT_TRUE(order.has_value()) << versions[i] << " " << versions[j];
            EXPECT_EQ(*order, i <=> j) << versions[i] << " against " << versions[j];
        }
}

TEST(VersionOrder, PythonReleasesInOrder) {
    // In this order: dev releases come before pre-releases and pre-releases before the release;
    // local labels and post releases come after it; the epoch "1!" ranks above everything.
    expect_ascending(FileKind::python,
                     {"1.0.dev0", "1.0.dev1", "1.0a1.dev1", "1.0a1", "1.0a2", "1.0a12",
                      "1.0b1", "1.0rc1", "1.0rc1.post1", "1.0", "1.0+abc", "1.0+abc.5", "1.0+5",
                      "1.0.post1.dev2", "1.0.post1", "1.0.1", "1.1.0rc1", "1.10", "2.1.0rc1",
                      "2.1.0", "1!0.5"});
}

TEST(VersionOrder, SemverPrecedenceInOrder) {
    expect_ascending(FileKind::semver,
                     {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.2.0",
                      "1.10.0", "2.0.0-0", "2.0.0"});
}

TEST(VersionOrder, SimpleNumbersInOrder) {
    expect_ascending(FileKind::simple, {"0.9.9", "0.10.0", "1.0.0", "1.0.10", "10.0.0"});
}

TEST(VersionOrder, SameVersionWrittenTwoWays) {
    EXPECT_EQ(compare_versions(FileKind::python, "1.0", "1.0.0"), std::strong_ordering::equal);
    // Uppercase "RC" and the "c" spelling both compare equal to rc.
    EXPECT_EQ(compare_versions(FileKind::python, "1.0RC1", "1.0c1"), std::strong_ordering::equal);
    EXPECT_EQ(compare_versions(FileKind::python, "1.0.post", "1.0.post0"),
              std::strong_ordering::equal);
    EXPECT_EQ(compare_versions(FileKind::python, "0!1.0", "1.0"), std::strong_ordering::equal);
    EXPECT_EQ(compare_versions(FileKind::python, "1.0.00000000000000000000001", "1.0.1"),
              std::strong_ordering::equal);
    EXPECT_EQ(compare_versions(FileKind::semver, "1.0.0+build.1", "1.0.0+other"),
              std::strong_ordering::equal);
    EXPECT_EQ(compare_versions(FileKind::simple, "01.2.3", "1.2.+3"), std::strong_ordering::equal);
}

TEST(VersionOrder, NoOrderWithoutOneFlavourOrForInvalidTexts) {
    // FileKind::any gives no order at all. The other flavours give nullopt when either text does
    // not fit them, as with the two-piece "1.0" under simple.
    EXPECT_FALSE(compare_versions(FileKind::any, "1.0.0", "2.0.0"));
    EXPECT_FALSE(compare_versions(FileKind::semver, "1.0.0rc1", "1.0.0"));
    EXPECT_FALSE(compare_versions(FileKind::python, "1.0.0", "1.0-rc.1"));
    EXPECT_FALSE(compare_versions(FileKind::simple, "1.0", "1.0.0"));
}

}  // namespace
}  // namespace qelm
