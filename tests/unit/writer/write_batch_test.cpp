// Batches of new contents: what a run that stops early has still put in place
// is flushed and reported.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"
#include "writer/write_batch.hpp"
#include "write_run.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

// 20 descriptors: a batch holds 5 new contents.
void twenty_descriptors() {
    struct rlimit limit {
        20, 20
    };
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(WriteBatch, FilesPutInPlaceBeforeAnEarlyStopAreReported) {
    support::TempDir dir;
    for (int i = 0; i < 6; ++i) dir.write("f" + std::to_string(i), "v 1.2.3\n");
    // Six files added, none finished: the sixth is added after the first
    // five were put in place; then the run stops (an interrupt) without
    // finish.
    std::string printed = support::in_child(twenty_descriptors, [&] {
        return support::capture_output([&] {
                   WriteBatch batch;
                   for (int i = 0; i < 6; ++i) {
                       std::string name = "f" + std::to_string(i);
                       auto pending = prepare_replacement(dir / name, "v 1.2.4\n");
                       ASSERT_TRUE(pending) << pending.error();
                       ASSERT_TRUE(batch.add(std::move(*pending), FileStamp{}, name,
                                             "  Updated " + name + "\n"));
                   }
               })
            .out;
    });
    EXPECT_EQ(printed,
              "  Updated f0\n  Updated f1\n  Updated f2\n  Updated f3\n  Updated f4\n");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read_file(dir / ("f" + std::to_string(i))), "v 1.2.4\n");
    EXPECT_EQ(read_file(dir / "f5"), "v 1.2.3\n");  // held, dropped
}

// "d{i % 3}/f{i}"
fs::path name_of(int i) {
    std::string dir = "d";
    dir += std::to_string(i % 3);
    std::string file = "f";
    file += std::to_string(i);
    return fs::path(dir) / file;
}

TEST(ManyFiles, AllWrittenInOrderAndNothingLeft) {
    support::TempDir dir(support::Enter::yes);
    std::vector<support::NewContent> contents;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        write_file(dir / name_of(i), "x\nv 1.2.3\n");
        contents.push_back({name_of(i), "x\nv 1.2.4\n"});
        expected += "  Updated " + name_of(i).string() + "\n";
    }
    // Few descriptors: the files go in smaller batches.
    auto few_descriptors = [] {
        struct rlimit limit {
            40, 40
        };
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    EXPECT_EQ(support::in_child(few_descriptors, [&] { return support::write_run(contents); }),
              expected + "ok");
    for (int i = 0; i < 600; ++i) ASSERT_EQ(read_file(dir / name_of(i)), "x\nv 1.2.4\n");
    for (const char* d : {"d0", "d1", "d2"}) EXPECT_EQ(support::entries(dir / d).size(), 200u);
}

}  // namespace
}  // namespace qelm
