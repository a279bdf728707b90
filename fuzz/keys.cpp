// Any byte stream from the terminal, in pieces of any size: the decoder
// turns it into the same keys however it is cut, and holds nothing back
// once told no more bytes are waiting.
//
// Input: one byte giving the piece sizes, then the stream.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "tui/keys.hpp"

namespace {

using namespace qelm::tui;
using qelm::fuzz::require;

bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

std::vector<Event> decode_whole(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<Event> events = decoder.feed(bytes);
    for (const Event& e : decoder.finish()) events.push_back(e);
    require(!decoder.pending(), "bytes held after finish");
    return events;
}

std::vector<Event> decode_in_pieces(std::string_view bytes, std::uint8_t cut) {
    KeyDecoder decoder;
    std::vector<Event> events;
    for (std::size_t i = 0, step = 1; i < bytes.size(); i += step, step = step % (cut % 7 + 1) + 1)
        for (const Event& e : decoder.feed(bytes.substr(i, step))) events.push_back(e);
    for (const Event& e : decoder.finish()) events.push_back(e);
    require(!decoder.pending(), "bytes held after finish");
    return events;
}

// decode_one at the end of input always takes a key of at least one byte
// and no more than it was given.
void check_decode_one(std::string_view bytes) {
    while (!bytes.empty()) {
        auto decoded = decode_one(bytes, true);
        require(decoded.has_value(), "no key at the end of input");
        require(decoded->length >= 1 && decoded->length <= bytes.size(), "a key of a bad length");
        if (decoded->event.key == Key::character)
            require(is_scalar_value(decoded->event.character), "a character that is no code point");
        bytes.remove_prefix(decoded->length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    check_decode_one(bytes);
    require(decode_whole(bytes) == decode_in_pieces(bytes, data[0]),
            "the keys depend on how the input was cut");
    return 0;
}
