// Byte searches for the paths that read a whole file: a byte, the last byte
// before a place, a count of a byte, and a text. They answer as std::string_view's find and rfind
// do, but look at 16 bytes at a time with the compiler's vector built-ins, the
// same code on every C library (some C libraries' memchr and memmem test one
// byte at a time). Pure: no I/O.
#pragma once

#include <cstddef>
#include <string_view>

namespace qelm {

// The offset of the first `byte` at or after `from`, or npos.
std::size_t find_byte(std::string_view text, char byte, std::size_t from = 0);
// The offset of the last `byte` before `before` (clamped to the size), or npos.
std::size_t find_last_byte(std::string_view text, char byte, std::size_t before);
// How many times `byte` occurs in `text`.
std::size_t count_byte(std::string_view text, char byte);
// The offset of the first occurrence of `needle` starting at or after `from`,
// or npos; an empty needle is found at `from` (when `from` <= the size). A
// place is compared in full only when its first and last bytes match: for a
// version in a file, few places; at worst, as for std::string_view::find, the
// needle's size times the text's.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace qelm
