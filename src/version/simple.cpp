// Flavour `simple`: exactly three component numbers.
#include "version/flavours.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version) {
    return check_major_minor_patch(version, "simple version", " version component: ");
}

}  // namespace qelm
