#include <gtest/gtest.h>

#include "git/spawn.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

// A variable given for the child replaces the process's own of that name,
// once; the rest of the environment passes as it is; standard output is
// kept only when asked for.
TEST(SpawnEnvironment, ExtraVariablesReplaceTheirNamesakes) {
    support::EnvGuard own("QELM_NEW_VERSION", "old");
    support::EnvGuard other("QELM_OTHER", "kept");
    const std::vector<std::string> args = {
        "-c", "printf '%s|%s|' \"$QELM_NEW_VERSION\" \"$QELM_OTHER\"; env | grep -c '^QELM_NEW_VERSION='"};
    RunOutcome run = spawn_and_wait("sh", args, StreamMode::output_kept, {"QELM_NEW_VERSION=1.2.0"});
    ASSERT_TRUE(run.started && run.success);
    EXPECT_EQ(run.stdout_text, "1.2.0|kept|1\n");
    RunOutcome plain = spawn_and_wait("sh", args, StreamMode::captured);
    EXPECT_EQ(plain.stdout_text, "");
    RunOutcome own_only = spawn_and_wait("sh", args, StreamMode::output_kept);
    EXPECT_EQ(own_only.stdout_text, "old|kept|1\n");
    // The environment exactly as the child gets it, before any shell tidies it.
    RunOutcome raw = spawn_and_wait("env", {}, StreamMode::output_kept, {"QELM_NEW_VERSION=1.2.0"});
    EXPECT_EQ(raw.stdout_text.find("QELM_NEW_VERSION=old"), std::string::npos);
    EXPECT_NE(raw.stdout_text.find("\nQELM_NEW_VERSION=1.2.0\n"), std::string::npos);
}

}  // namespace
}  // namespace qelm
