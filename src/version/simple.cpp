// Flavour `simple`: exactly three component numbers.
#include "version/component.hpp"
#include "version/flavours.hpp"

namespace qelm {

Result<void> validate_simple(std::string_view version) {
    auto pieces = split_at_dots(version);
    if (pieces.size() != 3)
        return fail("Invalid simple version: " + std::string(version) +
                    ". Expected format: major.minor.patch");
    if (auto numbers = read_release_numbers(pieces, " version component: "); !numbers)
        return fail(numbers.error());
    return {};
}

}  // namespace qelm
