// Flavour `simple`: exactly three component numbers.
#include "version/simple.hpp"

#include "version/component.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version) {
    return check_major_minor_patch(version, "simple version", " version component: ");
}

}  // namespace qelm
