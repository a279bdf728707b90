#include "cast/semver_tag.hpp"

namespace qelm {
namespace {

struct TagRow {
    std::string_view prefix;
    std::string_view tag;
};

// Tried in order; the first prefix the token begins with wins. "c" alone and
// "c" followed by more give the same tag (no number when alone).
constexpr TagRow tag_rows[] = {
    {"alpha", "-alpha."}, {"a", "-alpha."}, {"beta", "-beta."},  {"b", "-beta."},
    {"c", "-rc."},        {"rc", "-rc."},   {"preview", "-rc."},
};

// From the first ASCII digit to the end; empty when there is no digit.
std::string_view number_from_first_digit(std::string_view text) {
    std::size_t digit = text.find_first_of("0123456789");
    return digit == std::string_view::npos ? std::string_view{} : text.substr(digit);
}

}  // namespace

std::string semver_tag(std::string_view suffix) {
    std::string_view token = suffix.substr(0, suffix.find(".post"));
    token = token.substr(0, token.find(".dev"));
    for (const TagRow& row : tag_rows)
        if (token.starts_with(row.prefix))
            return std::string(row.tag) +
                   std::string(number_from_first_digit(token.substr(row.prefix.size())));
    return {};
}

}  // namespace qelm
