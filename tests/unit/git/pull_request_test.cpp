#include <gtest/gtest.h>

#include "git/pull_request.hpp"
#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;

class PullRequestTest : public StandInTest {
protected:
    // Returns the result together with everything written to standard output during the call.
    std::pair<Result<void>, std::string> create(std::string_view title) {
        OutputCapture capture;
        Result<void> result = create_pull_request(title);
        return {result, capture.finish().out};
    }
};

TEST_F(PullRequestTest, TitleArrivesUnchangedAndIsEscapedInTheEcho) {
    write_script(bin / "gh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > " +
                                 quoted(log.string()) + "\necho https://example.invalid/pr/1\n");
    const std::string title = "Say \"hi\"\tnow\nthen \x1b[1m\\ caf\xC3\xA9";
    auto [result, echo] = create(title);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(echo,
              "Running: gh pr create --title \"Say \\\"hi\\\"\\tnow\\nthen \\u{1b}[1m\\\\ "
              "caf\xC3\xA9\" --body \"\"\n");
    EXPECT_EQ(read_file(log), "[pr][create][--title][" + title + "][--body][]");
}

TEST_F(PullRequestTest, FailureTexts) {
    write_recorder(bin / "gh", log, 1, "\n  pull request create failed: no remote  \n");
    auto [failed, echo] = create("Bump");
    EXPECT_EQ(echo, "Running: gh pr create --title \"Bump\" --body \"\"\n");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "gh pr create failed: pull request create failed: no remote");

    // With gh removed, the echo still comes first, followed by a start failure that carries the
    // system's text.
    fs::remove(bin / "gh");
    auto [missing, echo_first] = create("Bump");
    EXPECT_EQ(echo_first, "Running: gh pr create --title \"Bump\" --body \"\"\n");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to run gh: No such file or directory");
}

}  // namespace
}  // namespace qelm
