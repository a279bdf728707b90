/*
 * Checks ref_name_problem against a table of names. It returns no value for a name git would take
 * and one reason as text otherwise, so the rows place each refused form next to one that just
 * passes.
 */
#include "git/ref_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qelm {
namespace {

// Each rule of git's reference names, refused and just passed.
TEST(RefNameProblem, GitsRules) {
    struct Case {
        std::string name;
        std::string problem;  // empty: taken
    };
    // Where a name breaks several rules only one reason is given: "-a b" reports the leading '-'
    // rather than the space. '@' and '+' are refused only in certain forms, so "@x", "x@" and
    // "v1-2+3" pass.
    const Case cases[] = {
        {"1.2.3", ""},
        {"v1.2.3-rc.1+build.5", ""},
        {"release/1.2.3", ""},
        {"a.b/c-d_e", ""},
        {"@x", ""},
        {"x@", ""},
        {"", "it is empty"},
        {"-1.2.3", "it must not begin with '-'"},
        {"--force", "it must not begin with '-'"},
        {"+v1", "it must not begin with '+'"},
        {"-a b", "it must not begin with '-'"},  // the first reason found
        {"v1-2+3", ""},
        {"@", "it is '@'"},
        {"HEAD", "it is 'HEAD'"},
        {"a b", "it holds a space"},
        {std::string("a\0b", 3), "it holds a control character"},
        {"a\tb", "it holds a control character"},
        {"a\x7f", "it holds a control character"},
        {"a~1", "it holds '~'"},
        {"a^", "it holds '^'"},
        {"a:b", "it holds ':'"},
        {"a?", "it holds '?'"},
        {"a*", "it holds '*'"},
        {"a[1]", "it holds '['"},
        {"a\\b", "it holds '\\'"},
        {"1..2", "it holds '..'"},
        {"a@{1}", "it holds '@{'"},
        {"1.2.", "it ends with '.'"},
        {"/a", "it has an empty part between slashes"},
        {"a/", "it has an empty part between slashes"},
        {"a//b", "it has an empty part between slashes"},
        {".a", "a part of it begins with '.'"},
        {"release/.a", "a part of it begins with '.'"},
        {"a.lock", "a part of it ends with '.lock'"},
        {"a.lock/b", "a part of it ends with '.lock'"},
    };
    for (const Case& c : cases) {
        auto problem = ref_name_problem(c.name);
        // PrintToString makes names that hold NUL or control bytes readable in a failure message.
        EXPECT_EQ(problem.value_or(""), c.problem) << testing::PrintToString(c.name);
    }
}

}  // namespace
}  // namespace qelm
