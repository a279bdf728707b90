// Generated version-like texts for the robustness tests of the version model,
// casting and bumping.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace qelm::support {

// Short texts: random bytes, and random mixes of the characters and words the
// version rules look for. The same texts on every run (fixed seed).
inline std::vector<std::string> random_texts(std::size_t per_kind = 1500) {
    static const std::vector<std::string> pieces = {
        "0",     "1",     "7",          "9",          ".",     "+",        "-",
        "!",     "a",     "b",          "c",          "r",     "p",        "o",
        "s",     "t",     "d",          "e",          "v",     "l",        "h",
        "w",     "alpha", "beta",       "preview",    "rc",    "post",     "dev",
        ".post", ".dev",  "4294967295", "4294967296", "1.2.3", "\xC4\xB0", "\xEF\xBC\x91"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < per_kind; ++i) {
        std::string bytes, mix;
        for (std::size_t n = length(random); n > 0; --n) bytes += static_cast<char>(byte(random));
        for (std::size_t n = length(random); n > 0; --n) mix += pieces[pick(random)];
        texts.push_back(std::move(bytes));
        texts.push_back(std::move(mix));
    }
    return texts;
}

// Very long texts: runs of one unit, about 100000 characters each.
inline std::vector<std::string> long_runs() {
    constexpr std::size_t length = 100000;
    std::vector<std::string> texts;
    for (const char* unit : {"1", ".", "1.", "a", "+", "!"}) {
        std::string run;
        while (run.size() < length) run += unit;
        texts.push_back(std::move(run));
    }
    texts.push_back("1.2.3" + std::string(length, '-'));
    texts.push_back("1.0a" + std::string(length, '1') + ".post");
    return texts;
}

}  // namespace qelm::support
