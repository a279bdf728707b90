/*
 * Checks that template_versions rewrites the current and next versions into the flavour chosen by
 * the git configuration's template_kind, for use in git texts. With no kind, or with any, both
 * versions are shown as given. A version with no form in the chosen flavour, or one that stays
 * invalid after casting, makes the call fail with a message naming the version and the flavour.
 */
#include "bump/template_versions.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

// Only template_kind is set; all other git settings keep their defaults.
GitConfig with_kind(std::optional<FileKind> kind) {
    GitConfig git;
    git.template_kind = kind;
    return git;
}

TEST(TemplateVersions, EachVersionInTheChosenFlavour) {
    struct Row {
        std::optional<FileKind> kind;
        const char* current;
        const char* next;
        const char* shown_current;
        const char* shown_next;
    };
    // For example, semver spells 1.1.0rc1 as 1.1.0-rc.1, and simple drops the pre-release to give
    // 1.1.0. Python and no kind keep rc1, and any keeps even "v2".
    const Row rows[] = {
        {std::nullopt, "1.0.0", "1.1.0rc1", "1.0.0", "1.1.0rc1"},
        {FileKind::semver, "1.0.0", "1.1.0rc1", "1.0.0", "1.1.0-rc.1"},
        {FileKind::semver, "1.1.0rc1", "1.1.0", "1.1.0-rc.1", "1.1.0"},
        {FileKind::semver, "1.0.0-rc.1", "1.0.0-rc.2", "1.0.0-rc.1", "1.0.0-rc.2"},
        {FileKind::python, "1.0.0", "1.1.0rc1", "1.0.0", "1.1.0rc1"},
        {FileKind::simple, "1.0.0", "1.1.0rc1", "1.0.0", "1.1.0"},
        {FileKind::any, "1.0", "v2", "1.0", "v2"},
    };
    for (const Row& row : rows) {
        auto shown = template_versions(with_kind(row.kind), row.current, row.next);
        ASSERT_TRUE(shown.has_value()) << row.current << " " << shown.error();
        EXPECT_EQ(shown->current, row.shown_current);
        EXPECT_EQ(shown->next, row.shown_next);
    }
}

TEST(TemplateVersions, AVersionWithNoFormInTheFlavourIsRefused) {
    // "v2" cannot be cast to semver, so the error wraps the cast's own message after naming the
    // version and the setting.
    auto shown = template_versions(with_kind(FileKind::semver), "1.0.0", "v2");
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error(),
              "Cannot write version 'v2' in the git texts as Semver (template-kind): "
              "Cannot cast 'v2' to semver: invalid part 'v2'");
    // Here the current version fails rather than the next one: its cast under python is still not
    // a valid version.
    auto still = template_versions(with_kind(FileKind::python), "2.0-x", "2.1");
    ASSERT_FALSE(still.has_value());
    EXPECT_EQ(still.error(),
              "Cannot write version '2.0-x' in the git texts as Python (template-kind): "
              "the cast 2.0-x is still invalid");
}

}  // namespace
}  // namespace qelm
