// Opening a pull request with the GitHub command-line tool, gh.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace qelm {

// Runs "gh pr create --title {title} --body ''" after echoing it.
Result<void> create_pull_request(std::string_view title);

}  // namespace qelm
