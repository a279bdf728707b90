// Documents that toml++ 3.3 mishandles: each reads or is refused cleanly,
// without an assertion failure or undefined behaviour (the sanitized build
// reports "unreachable" as an error).
#include <gtest/gtest.h>

#include "config/read_toml.hpp"

namespace qelm {
namespace {

TEST(TomlLibrary, MalformedDocumentsAreRefused) {
    const char* texts[] = {
        "[[[a]]]",
        "[=]",
        "a = [1, }",
        "[ {]",
        "a = 1\xC3\xA9",
        "[\xD0\xB6]x",
        "0\xEF\xAE\xBF",
        "a = 1 \xE2\xB3\x80",  // U+2CC0, beside the ideographic space's range
    };
    for (const char* text : texts) EXPECT_FALSE(config_from_toml_text(text).has_value()) << text;
}

TEST(TomlLibrary, CharactersOutsideAsciiStillRead) {
    auto config = config_from_toml_text(
        "# caf\xC3\xA9\ncurrent-version = \"1.0 \xC3\xA9\"\n\"\xD0\xB6\" = 1\n");
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->current_version, "1.0 \xC3\xA9");
}

}  // namespace
}  // namespace qelm
