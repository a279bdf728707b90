#include "version/order.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "version/component.hpp"
#include "version/python.hpp"
#include "version/semver.hpp"
#include "version/simple.hpp"

namespace qelm {
namespace {

using Order = std::strong_ordering;

// Two digit runs of any length as numbers (the empty run is 0).
Order compare_numbers(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// Release numbers piece by piece, a missing piece read as 0 (1.0 == 1.0.0).
Order compare_releases(std::string_view a, std::string_view b) {
    std::vector<std::string_view> x = split_at_dots(a), y = split_at_dots(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        Order o = compare_numbers(i < x.size() ? x[i] : "", i < y.size() ? y[i] : "");
        if (o != 0) return o;
    }
    return Order::equal;
}

// A pre-release's place: a development release of the release itself comes
// before every pre-release, the final release after them; a < b < rc.
int pre_rank(const PythonParts& v) {
    if (v.pre_tag.empty()) return !v.post && v.dev ? 0 : 4;
    if (v.pre_tag.starts_with('a')) return 1;
    if (v.pre_tag.starts_with('b')) return 2;
    return 3;  // c, rc, preview
}

// Where pieces made of digits stand against words.
enum class Numbers { first, last };

// Dot-separated pieces in turn: numbers by value, words as text; with equal
// pieces, more after fewer.
Order compare_pieces(std::string_view a, std::string_view b, Numbers numbers) {
    std::vector<std::string_view> x = split_at_dots(a), y = split_at_dots(b);
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        bool xn = all_chars(x[i], is_ascii_digit), yn = all_chars(y[i], is_ascii_digit);
        Order o = xn && yn ? compare_numbers(x[i], y[i])
                  : xn || yn ? ((xn == (numbers == Numbers::last)) ? Order::greater : Order::less)
                             : x[i].compare(y[i]) <=> 0;
        if (o != 0) return o;
    }
    return x.size() <=> y.size();
}

// A local label after none; its numbers after its words.
Order compare_locals(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a.has_value() <=> b.has_value();
    return compare_pieces(*a, *b, Numbers::last);
}

// A stage that may be absent: absent first (post) or last (dev).
Order compare_stage(const std::optional<std::string>& a, const std::optional<std::string>& b,
                    bool absent_last) {
    if (a && b) return compare_numbers(*a, *b);
    if (!a && !b) return Order::equal;
    return a.has_value() == absent_last ? Order::less : Order::greater;
}

Order compare_python(const PythonParts& a, const PythonParts& b) {
    for (Order o : {compare_numbers(a.epoch, b.epoch), compare_releases(a.release, b.release),
                    pre_rank(a) <=> pre_rank(b), compare_numbers(a.pre_number, b.pre_number),
                    compare_stage(a.post, b.post, false), compare_stage(a.dev, b.dev, true),
                    compare_locals(a.local, b.local)})
        if (o != 0) return o;
    return Order::equal;
}

// The three numbers, then the pre-release: none after any; identifiers
// compared in turn, numbers by value and before words, more after fewer.
// Build metadata plays no part.
Order compare_semver(std::string_view a, std::string_view b) {
    auto core_and_pre = [](std::string_view v) {
        v = v.substr(0, v.find('+'));
        std::size_t dash = v.find('-');
        return std::pair{v.substr(0, dash), dash == v.npos ? std::optional<std::string_view>{}
                                                            : v.substr(dash + 1)};
    };
    auto [core_a, pre_a] = core_and_pre(a);
    auto [core_b, pre_b] = core_and_pre(b);
    std::vector<std::string_view> x = split_at_dots(core_a), y = split_at_dots(core_b);
    for (std::size_t i = 0; i < 3; ++i)
        if (Order o = *parse_component(x[i]) <=> *parse_component(y[i]); o != 0) return o;
    if (!pre_a || !pre_b) return pre_b.has_value() <=> pre_a.has_value();
    return compare_pieces(*pre_a, *pre_b, Numbers::first);
}

Order compare_simple(std::string_view a, std::string_view b) {
    std::vector<std::string_view> x = split_at_dots(a), y = split_at_dots(b);
    for (std::size_t i = 0; i < 3; ++i)
        if (Order o = *parse_component(x[i]) <=> *parse_component(y[i]); o != 0) return o;
    return Order::equal;
}

}  // namespace

std::optional<std::strong_ordering> compare_versions(FileKind kind, std::string_view a,
                                                     std::string_view b) {
    switch (kind) {
        case FileKind::any: return std::nullopt;
        case FileKind::simple:
            if (!validate_simple(a) || !validate_simple(b)) return std::nullopt;
            return compare_simple(a, b);
        case FileKind::semver:
            if (!validate_semver(a) || !validate_semver(b)) return std::nullopt;
            return compare_semver(a, b);
        case FileKind::python: {
            auto x = read_python(a), y = read_python(b);
            if (!x || !y) return std::nullopt;
            return compare_python(*x, *y);
        }
    }
    return std::nullopt;
}

}  // namespace qelm
