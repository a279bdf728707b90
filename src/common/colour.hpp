// Whether qelm colours its output: not when NO_COLOR is set and not empty
// (https://no-color.org), whatever the output is.
#pragma once

namespace qelm {

// Reads NO_COLOR at each call, so a run in the same process sees a change.
bool colour_wanted();

}  // namespace qelm
