#include "common/os_error.hpp"

#include <cstring>

namespace qelm {

std::string os_error_text(int code) { return std::strerror(code); }

}  // namespace qelm
