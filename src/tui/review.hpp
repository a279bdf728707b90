// The full-screen review of proposed edits.
#pragma once

#include <vector>

#include "bump/change.hpp"
#include "common/result.hpp"

namespace qelm {

// True when the user confirmed, false when cancelled, or the terminal's
// operating-system error text. Only `selected` flags are changed.
Result<bool> review_changes(std::vector<Change>& changes);

}  // namespace qelm
