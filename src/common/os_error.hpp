// The operating system's description of an error number ("Permission
// denied"), as the error texts carry it.
#pragma once

#include <cerrno>
#include <string>

#include "common/result.hpp"

namespace qelm {

std::string os_error_text(int code);

// Shorthand for returning it: `return os_error();` after a failed call.
inline std::unexpected<std::string> os_error(int code = errno) { return fail(os_error_text(code)); }

}  // namespace qelm
