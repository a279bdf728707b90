// The description of an error number ("Permission denied"), as the error
// texts carry it: qelm's own words, the same with every C library.
#pragma once

#include <cerrno>
#include <string>

#include "common/result.hpp"

namespace qelm {

// "Unknown error N" for a number qelm does not describe.
std::string os_error_text(int code);

// Shorthand for returning it: `return os_error();` after a failed call.
inline std::unexpected<std::string> os_error(int code = errno) { return fail(os_error_text(code)); }

}  // namespace qelm
