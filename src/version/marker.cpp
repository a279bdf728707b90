/*
 * Finds where a version's suffix marker starts. An occurrence counts only right after "." or a
 * digit, or at position 0 when allowed. earliest_counting takes the lowest counting position over
 * several markers.
 */
#include "version/marker.hpp"

#include <algorithm>

#include "version/component.hpp"

namespace qelm {

std::optional<std::size_t> counting_occurrence(std::string_view text, std::string_view marker,
                                               AtStart at_start) {
    std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    if (at == 0) return at_start == AtStart::counts ? std::optional(at) : std::nullopt;
    char before = text[at - 1];
    // For "1.0rc1", "rc" at 3 follows "0" and counts. In "1.0-rc1" it follows "-", so nothing is
    // found, because later occurrences are not searched.
    if (before == '.' || is_ascii_digit(before)) return at;
    return std::nullopt;
}

std::optional<std::size_t> earliest_counting(std::string_view text,
                                             std::initializer_list<std::string_view> markers) {
    std::optional<std::size_t> earliest;
    for (std::string_view marker : markers) {
        auto at = counting_occurrence(text, marker, AtStart::counts);
        if (at && (!earliest || *at < *earliest)) earliest = at;
    }
    return earliest;
}

}  // namespace qelm
