/*
 * Spells a source state and finds the known key that an unknown key most likely misspells. The key
 * is lowercased and its underscores become hyphens. It is then compared with each known key by
 * edit distance, and the first closest key within two edits is kept.
 */
#include "config/source_report.hpp"

#include <algorithm>
#include <array>

namespace qelm {
namespace {

// Lowercases ASCII letters only and turns each '_' into '-', so "Serach_Key" becomes "serach-key";
// every other byte passes through unchanged.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c == '_' ? '-' : c;
    }
    return out;
}

// Edits (insert, delete, replace) from `a` to `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Only one row of the table is kept: row[j] is the distance from a's first i characters to b's
    // first j, and `diagonal` holds the previous row's row[j-1]; "serach" to "search" comes out as
    // 2.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

constexpr std::array<std::string_view, 7> state_names{
    "absent", "unreadable", "invalid-document", "no-table", "invalid-record", "used", "shadowed"};

}  // namespace

std::string_view spelling(SourceState state) {
    // Indexes the array by the enum's value, so the names must stay in the order that SourceState
    // declares.
    return state_names[static_cast<std::size_t>(state)];
}

std::string_view nearest_key(std::string_view key, std::span<const std::string_view> known) {
    constexpr std::size_t most = 2;
    std::string_view best;
    std::size_t best_distance = most + 1;
    std::string wanted = folded(key);
    for (std::string_view candidate : known) {
        std::size_t d = edit_distance(wanted, candidate);
        // Only a strictly smaller distance replaces the best, so on a tie the earlier known key
        // wins; the second test refuses a candidate that has to be rewritten whole, such as "x"
        // against "ab" (2 edits, size 2).
        if (d < best_distance && d < candidate.size()) {
            best = candidate;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace qelm
