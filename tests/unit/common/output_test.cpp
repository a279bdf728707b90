#include "common/output.hpp"

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace qelm {
namespace {

// Within a call's buffer, whole lines reach standard output at once and in
// order, whatever was waiting before them; a partial line waits for its line
// feed (or the final flush), and nothing is written twice.
TEST(Output, WholeLinesGoOutInOrderAndAPartialLineWaits) {
    struct Case {
        std::vector<std::string_view> pieces;
        std::size_t written;  // bytes on standard output before the final flush
    };
    const Case cases[] = {
        {{"ab", "c\nd", "e\nf"}, 7},
        {{"a\nb\n"}, 4},
        {{"x", "y"}, 0},
        {{"p", std::string_view("q\n", 2), "", "r\ns\nt"}, 7},
        {{"\n", "u"}, 1},
    };
    for (const Case& c : cases) {
        std::string whole;
        for (std::string_view piece : c.pieces) whole += piece;
        off_t written = -1;
        support::Captured seen = support::capture_output([&] {
            OutputBuffer buffer;
            for (std::string_view piece : c.pieces) out(piece);
            written = ::lseek(1, 0, SEEK_CUR);
        });
        EXPECT_EQ(seen.out, whole) << whole;
        EXPECT_EQ(written, static_cast<off_t>(c.written)) << whole;
    }
}

}  // namespace
}  // namespace qelm
