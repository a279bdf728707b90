// The full-screen review of proposed edits.
#pragma once

#include <vector>

#include "change/change.hpp"
#include "common/result.hpp"

namespace qelm {

// How the user ended the review.
enum class Review { confirmed, cancelled };

// The user's answer, or the terminal's operating-system error text. Only
// `selected` flags are changed. An empty list is confirmed at once.
Result<Review> review_changes(std::vector<Change>& changes);

}  // namespace qelm
