// Whether a bump moves a file's version backwards by the file's own flavour:
// `bump rc` on a released 2.1.0 gives 2.1.0rc1, which Python orders before
// 2.1.0. The increment is made all the same; this only says so. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace qelm {

// One line per flavour and pair of forms where the new version comes before
// the current one, naming the files:
// "Warning: 2.1.0rc1 sorts before 2.1.0 as a Python version (pyproject.toml, VERSION)".
// Files whose forms cannot be made are left to the bump's own errors.
std::vector<std::string> ordering_warnings(const Config& config, std::string_view current,
                                           std::string_view next);

}  // namespace qelm
