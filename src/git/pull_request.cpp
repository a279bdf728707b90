#include "git/pull_request.hpp"

#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/quote.hpp"
#include "git/runner.hpp"

namespace qelm {

// The title is echoed in quoted form; gh receives it unchanged, and an empty
// body as a separate empty argument.
Result<void> create_pull_request(std::string_view title) {
    if (interrupted()) return fail("Interrupted");  // no echo for what will not run
    out("Running: gh pr create --title " + debug_quote(title) + " --body \"\"\n");
    RunOutcome outcome =
        run_captured("gh", {"pr", "create", "--title", std::string(title), "--body", ""});
    if (!outcome.started) return fail("Failed to run gh: " + outcome.start_error);
    if (!outcome.success) return fail("gh pr create failed: " + stderr_message(outcome));
    return {};
}

}  // namespace qelm
