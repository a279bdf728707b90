#include "common/byte_search.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace qelm {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The answers std::string_view gives, for every search of one text.
void expect_as_string_view(std::string_view text, std::string_view needle, std::size_t from) {
    std::size_t text_at = find_text(text, needle, from);
    std::size_t byte_at = npos, last_at = npos;
    std::size_t want_byte = npos, want_last = npos;
    if (!needle.empty()) {
        byte_at = find_byte(text, needle.front(), from);
        last_at = find_last_byte(text, needle.front(), from);
        want_byte = text.find(needle.front(), from);
        want_last = from == 0 ? npos : text.rfind(needle.front(), from - 1);
    }
    std::size_t count = 0, want_count = 0;
    if (!needle.empty()) {
        count = count_byte(text.substr(std::min(from, text.size())), needle.back());
        for (char c : text.substr(std::min(from, text.size()))) want_count += c == needle.back();
    }
    if (text_at != text.find(needle, from) || byte_at != want_byte || last_at != want_last ||
        count != want_count)
        ADD_FAILURE() << "text '" << text << "' needle '" << needle << "' from " << from
                      << ": find_text " << text_at << " (want " << text.find(needle, from)
                      << "), find_byte " << byte_at << " (want " << want_byte
                      << "), find_last_byte " << last_at << " (want " << want_last
                      << "), count_byte " << count << " (want " << want_count << ")";
}

TEST(ByteSearch, CasesAsStringView) {
    struct Case {
        std::string_view text;
        std::string_view needle;
        std::size_t from;
    };
    const Case cases[] = {
        {"", "", 0},
        {"", "1", 0},
        {"abc", "", 3},
        {"abc", "", 4},
        {"1.2.3", "1.2.3", 0},
        {"1.2.3", "1.2.3", 1},
        {"1.2", "1.2.3", 0},
        {"11.2.3", "1.2.3", 0},
        {"version = \"1.2.3\" and 1.2.3 again", "1.2.3", 12},
        {"1.2.31.2.3", "1.2.3", 1},
        // First and last bytes in place, the middle not: no match.
        {"1.2x3 1x2.3 1.2.3", "1.2.3", 0},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aaab", 0},
        {"abababababababababababababababababababab", "abba", 0},
        {"a\nb\r\nc\n", "\n", 2},
        {"no line feed here at all, long enough for two blocks", "\n", 0},
        {"xy", "y", 5},
        {"\x80\xff\x00\x7f text", std::string_view("\xff\x00", 2), 0},
    };
    for (const Case& c : cases) expect_as_string_view(c.text, c.needle, c.from);
}

// Every place in a text longer than several blocks, around each block
// boundary, at every start: the needle planted once in filler that holds its
// first and last bytes (and its whole self, broken) all over.
TEST(ByteSearch, EveryPlaceAndStart) {
    for (std::string_view needle : {"9", "9.", "9.9.9", "version 9.9.9-rc.1"}) {
        for (std::size_t size = 0; size <= 70; ++size) {
            for (std::size_t place = 0; place + needle.size() <= size; ++place) {
                std::string text(size, '.');
                for (std::size_t i = 0; i < size; i += 3) text[i] = '9';
                text.replace(place, needle.size(), needle);
                for (std::size_t from = 0; from <= size + 1; ++from)
                    expect_as_string_view(text, needle, from);
            }
        }
    }
}

// Random texts over a small alphabet, so that near misses are common.
TEST(ByteSearch, RandomTextsAsStringView) {
    std::mt19937 random(24);
    auto word = [&](std::size_t size) {
        std::string text(size, ' ');
        for (char& c : text) c = "ab\n\x80"[random() % 4];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text = word(random() % 100);
        std::string needle = word(1 + random() % 6);
        expect_as_string_view(text, needle, random() % (text.size() + 2));
    }
}

}  // namespace
}  // namespace qelm
