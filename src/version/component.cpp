/*
 * Helpers that take version texts apart. parse_component reads one number and split_at_dots cuts
 * at dots. read_release_numbers turns the first three pieces into major, minor and patch with
 * labelled errors. check_major_minor_patch joins splitting and reading into one check.
 */
#include "version/component.hpp"

#include <limits>

namespace qelm {

std::optional<std::uint32_t> parse_component(std::string_view text) {
    // Only one "+" is dropped: "++1" fails on the second, and "+" alone becomes empty and fails.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The running value stays below 4294967295*10+9 before the check, which fits in 64 bits. For
    // example, "4294967296" fails at its last digit.
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked at every digit, so the running value never overflows.
        if (value > largest) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string_view> split_at_dots(std::string_view text) {
    std::vector<std::string_view> pieces;
    // For example, "1.2." gives "1", "2" and a trailing "".
    for (std::size_t start = 0;;) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

std::size_t digit_run(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && is_ascii_digit(text[n])) ++n;
    return n;
}

Result<std::array<std::uint32_t, 3>> read_release_numbers(std::span<const std::string_view> pieces,
                                                          std::string_view wording) {
    constexpr std::string_view labels[3] = {"major", "minor", "patch"};
    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto number = parse_component(pieces[i]);
        // Only the first three pieces are read; the caller must supply at least three.
        if (!number)
            return fail("Invalid " + std::string(labels[i]) + std::string(wording) +
                        std::string(pieces[i]));
        numbers[i] = *number;
    }
    return numbers;
}

std::string_view strip_epoch_and_local(std::string_view text) {
    // For "1!2.0+local" this gives "2.0". Without "!" or "+" the text is kept whole.
    if (auto bang = text.find('!'); bang != std::string_view::npos) text.remove_prefix(bang + 1);
    return text.substr(0, text.find('+'));
}

Result<void> check_major_minor_patch(std::string_view text, std::string_view name,
                                     std::string_view wording) {
    auto pieces = split_at_dots(text);
    if (pieces.size() != 3)
        return fail("Invalid " + std::string(name) + ": " + std::string(text) +
                    ". Expected format: major.minor.patch");
    if (auto numbers = read_release_numbers(pieces, wording); !numbers)
        return fail(numbers.error());
    return {};
}

}  // namespace qelm
