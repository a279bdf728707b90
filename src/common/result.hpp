// Errors travel as one owned text; every fallible operation returns Result<T>.
#pragma once

#include <expected>
#include <string>

namespace qelm {

template <class T>
using Result = std::expected<T, std::string>;

// Shorthand for returning an error text: `return fail("...");`
inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace qelm
