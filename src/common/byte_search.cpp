#include "common/byte_search.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qelm {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t block_size = 16;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Sixteen bytes: SSE2 on x86-64, NEON on AArch64, plain words elsewhere.
using Block = unsigned char __attribute__((vector_size(block_size)));
// A comparison of two blocks: all ones in each byte that holds, else zero.
using Mask = decltype(std::declval<Block>() == std::declval<Block>());

Block load(const char* at) {
    Block block;
    std::memcpy(&block, at, block_size);
    return block;
}

Block splat(char byte) { return Block{} + static_cast<unsigned char>(byte); }

// Which bytes of a comparison hold (all ones) as the top bit of each byte of
// two words: `low` for bytes 0 to 7, `high` for 8 to 15.
struct Hits {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    explicit operator bool() const { return (low | high) != 0; }
};

Hits hits_of(Mask equal) {
    Hits hits;
    std::memcpy(&hits.low, &equal, 8);
    std::memcpy(&hits.high, reinterpret_cast<const char*>(&equal) + 8, 8);
    hits.low &= high_bits;
    hits.high &= high_bits;
    return hits;
}

// The byte offsets of a word's first and last hits (the word is not 0). The
// targets are little-endian: byte 0 is the lowest.
static_assert(std::endian::native == std::endian::little);
std::size_t first_in(std::uint64_t word) {
    return static_cast<std::size_t>(std::countr_zero(word)) / 8;
}
std::size_t last_in(std::uint64_t word) {
    return 7 - static_cast<std::size_t>(std::countl_zero(word)) / 8;
}

// How many bytes of a word are hits: one bit each, summed into the top byte.
std::size_t hit_count(std::uint64_t word) {
    return static_cast<std::size_t>(((word >> 7) * 0x0101010101010101ULL) >> 56);
}

std::size_t first_hit(Hits hits) { return hits.low ? first_in(hits.low) : 8 + first_in(hits.high); }
std::size_t last_hit(Hits hits) { return hits.high ? 8 + last_in(hits.high) : last_in(hits.low); }

// Compares the place at `at` in full when the block test found its first and
// last bytes; true on a match.
bool matches_at(const char* at, std::string_view needle) {
    return std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) == 0;
}

// The first match among the places whose first and last bytes matched: each
// hit of `word` is the place `base` + its byte offset.
std::size_t first_match(std::uint64_t word, const char* base, std::string_view needle) {
    for (; word != 0; word &= word - 1) {
        std::size_t offset = first_in(word);
        if (matches_at(base + offset, needle)) return offset;
    }
    return npos;
}

}  // namespace

std::size_t find_byte(std::string_view text, char byte, std::size_t from) {
    const char* data = text.data();
    const Block wanted = splat(byte);
    std::size_t at = from;
    for (; at + block_size <= text.size(); at += block_size)
        if (Hits hits = hits_of(load(data + at) == wanted)) return at + first_hit(hits);
    for (; at < text.size(); ++at)
        if (data[at] == byte) return at;
    return npos;
}

std::size_t find_last_byte(std::string_view text, char byte, std::size_t before) {
    const char* data = text.data();
    const Block wanted = splat(byte);
    std::size_t end = before < text.size() ? before : text.size();
    for (; end >= block_size; end -= block_size)
        if (Hits hits = hits_of(load(data + end - block_size) == wanted))
            return end - block_size + last_hit(hits);
    while (end > 0)
        if (data[--end] == byte) return end;
    return npos;
}

std::size_t count_byte(std::string_view text, char byte) {
    const char* data = text.data();
    const Block wanted = splat(byte);
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + block_size <= text.size(); at += block_size) {
        Hits hits = hits_of(load(data + at) == wanted);
        count += hit_count(hits.low) + hit_count(hits.high);
    }
    for (; at < text.size(); ++at) count += data[at] == byte;
    return count;
}

std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.size() <= 1) {
        if (needle.empty()) return from <= text.size() ? from : npos;
        return find_byte(text, needle.front(), from);
    }
    if (from > text.size() || needle.size() > text.size() - from) return npos;
    const char* data = text.data();
    const std::size_t last = needle.size() - 1;  // offset of the needle's last byte
    const std::size_t places = text.size() - last;  // the places a match may start at
    const Block first_byte = splat(needle.front());
    const Block last_byte = splat(needle.back());
    std::size_t at = from;
    for (; at + block_size <= places; at += block_size) {
        Mask both = (load(data + at) == first_byte) & (load(data + at + last) == last_byte);
        Hits hits = hits_of(both);
        if (!hits) continue;
        if (std::size_t k = first_match(hits.low, data + at, needle); k != npos) return at + k;
        if (std::size_t k = first_match(hits.high, data + at + 8, needle); k != npos)
            return at + 8 + k;
    }
    for (; at < places; ++at)
        if (data[at] == needle.front() && data[at + last] == needle.back() &&
            matches_at(data + at, needle))
            return at;
    return npos;
}

}  // namespace qelm
