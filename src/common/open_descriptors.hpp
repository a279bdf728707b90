// The descriptors a new program would inherit, read from /proc/self/fd.
#pragma once

#include <vector>

namespace qelm {

// The open descriptors from `lowest` up that are not closed on exec, in
// increasing order. Without /proc, every number below the descriptor limit
// is asked instead.
std::vector<int> inheritable_descriptors(int lowest);

}  // namespace qelm
