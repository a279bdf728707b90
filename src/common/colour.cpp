/*
 * Colour is used unless NO_COLOR holds a non-empty value.
 */
#include "common/colour.hpp"

#include <cstdlib>

namespace qelm {

bool colour_wanted() {
    const char* no_color = std::getenv("NO_COLOR");
    return no_color == nullptr || *no_color == '\0';
}

}  // namespace qelm
