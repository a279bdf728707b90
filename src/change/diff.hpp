// A file's changes as a unified diff. Pure: no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "change/change.hpp"

namespace qelm {

// The diff of one file, with `label` after "--- a/" and "+++ b/" (or, when
// `prefixed` is false, after "--- " and "+++ " alone): one hunk per run of
// lines that the changes and their context lines cover without a gap, the
// changed lines of a run as "-" lines followed by "+" lines. Only the
// selected changes count; one whose new line equals its old line changes
// nothing and is left out; for a line changed twice the later change counts.
// Empty when nothing changes. Each line ends as it does in the file ("\r\n"
// or "\n"; a last line without a line feed is followed by "\\ No newline at
// end of file"), a new line as the line it replaces, so `git apply` takes it.
std::string unified_diff(std::string_view label, bool prefixed,
                         const std::vector<const Change*>& changes);

}  // namespace qelm
