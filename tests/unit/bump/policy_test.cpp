/*
 * Checks validate_or_cast, which decides the text written for a version to a file of a given kind.
 * A text already valid for the kind is returned unchanged. An invalid one is either reported or
 * cast, depending on the OnInvalidVersion policy, and a cast result that is still invalid is
 * reported too. Error texts quote the version as given, the file path as passed and the kind,
 * followed by the reason. The last two tests feed bump_version results into it.
 */
#include "bump/policy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bump/increment.hpp"

#include "support/rows.hpp"

namespace qelm {
namespace {

constexpr auto error = OnInvalidVersion::error;
constexpr auto cast = OnInvalidVersion::cast;

struct Row {
    const char* name;
    std::string version;
    FileKind kind;
    OnInvalidVersion policy;
    std::string expected;  // the text to use for the file, or the error text
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ValidateOrCast : public ::testing::TestWithParam<Row> {};

TEST_P(ValidateOrCast, GivesFileFormOrError) {
    const Row& row = GetParam();
    // The file path is fixed for the table and shows up only in error texts.
    auto result = validate_or_cast(row.version, row.kind, row.policy, "pkg/_version.py");
    EXPECT_EQ(result.has_value() ? *result : result.error(), row.expected);
}

// Reasons quote the version lower-cased (V1.0 becomes v1.0), while the leading part quotes it as
// given. A python cast changes nothing, so a text invalid as python stays invalid. A cast to
// simple drops the epoch, pre-release and local parts and fills a missing patch with 0, so
// 2!1.2rc1+local gives 1.2.0.
const Row rows[] = {
    // A valid text is used unchanged, never cast, whatever the policy.
    {"valid_semver_not_cast", "1.2.3-RC.1", FileKind::semver, cast, "1.2.3-RC.1"},
    {"valid_python_not_lower_cased", "1.0.0RC1", FileKind::python, cast, "1.0.0RC1"},
    {"valid_simple_keeps_zeros", "01.02.03", FileKind::simple, cast, "01.02.03"},
    {"valid_under_error", "1.2.3rc1", FileKind::python, error, "1.2.3rc1"},
    {"any_takes_everything", "not a version", FileKind::any, error, "not a version"},
    {"cast_to_semver", "1.2.3a1", FileKind::semver, cast, "1.2.3-alpha.1"},
    {"cast_to_simple", "2!1.2rc1+local", FileKind::simple, cast, "1.2.0"},
    {"invalid_under_error", "1.2.3a1", FileKind::semver, error,
     "Invalid version '1.2.3a1' for file 'pkg/_version.py' (kind: Semver): "
     "Invalid patch version: 3a1"},
    {"invalid_python_quotes_original", "V1.0", FileKind::python, error,
     "Invalid version 'V1.0' for file 'pkg/_version.py' (kind: Python): "
     "Invalid release version: v1.0"},
    {"cast_impossible", "V1.x", FileKind::simple, cast,
     "Cannot cast version 'V1.x' for file 'pkg/_version.py' (kind: Simple): "
     "Cannot cast 'v1.x' to simple version: invalid part 'v1'"},
    {"cast_still_invalid", "1.0.0beta", FileKind::semver, cast,
     "Casted version '1.0.0-beta.' is still invalid for file 'pkg/_version.py' (kind: Semver): "
     "Invalid prerelease: beta."},
    {"python_cast_repairs_nothing", "v1.0", FileKind::python, cast,
     "Casted version 'v1.0' is still invalid for file 'pkg/_version.py' (kind: Python): "
     "Invalid release version: v1.0"},
};
INSTANTIATE_TEST_SUITE_P(Policy, ValidateOrCast, ::testing::ValuesIn(rows), support::row_name<Row>);

TEST(ValidateOrCast, FileShownAsConfigured) {
    // Paths with "..", absolute paths and non-ASCII bytes are all quoted exactly as passed,
    // neither normalised nor made relative.
    for (std::string src : {"./a/../VERSION", "/abs/path/v.txt", "d\xC3\xA9j\xC3\xA0/v.txt"}) {
        auto result = validate_or_cast("x", FileKind::simple, error, src);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(),
                  "Invalid version 'x' for file '" + src +
                      "' (kind: Simple): Invalid simple version: x. Expected format: "
                      "major.minor.patch");
    }
}

// A python file, target rc, policy error: both texts are valid python and
// are used unchanged.
TEST(ValidateOrCast, PythonFileKeepsBothVersions) {
    // bump_version gives the new version in python form, 1.2.3rc1, which a python file then takes
    // unchanged.
    auto next = bump_version("1.2.3", "rc");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(validate_or_cast("1.2.3", FileKind::python, error, "v.py").value_or("?"), "1.2.3");
    EXPECT_EQ(validate_or_cast(*next, FileKind::python, error, "v.py").value_or("?"), "1.2.3rc1");
}

// A semver file under policy cast: the new version is cast; a valid current
// version is searched for unchanged, an invalid one in its cast form.
TEST(ValidateOrCast, SemverFileUnderCast) {
    // The alpha bump gives 1.2.3a1, which is invalid as semver and therefore cast to
    // 1.2.3-alpha.1.
    auto next = bump_version("1.2.3", "alpha");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(validate_or_cast(*next, FileKind::semver, cast, "p.json").value_or("?"),
              "1.2.3-alpha.1");
    EXPECT_EQ(validate_or_cast("1.2.3", FileKind::semver, cast, "p.json").value_or("?"), "1.2.3");
    EXPECT_EQ(validate_or_cast("1.2.3rc1", FileKind::semver, cast, "p.json").value_or("?"),
              "1.2.3-rc.1");
}

}  // namespace
}  // namespace qelm
