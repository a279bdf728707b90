// Whether a path still leads to the file and content its changes were read
// from, apart from what this run wrote to it.
#include <gtest/gtest.h>

#include "writer/read_record.hpp"

namespace qelm {
namespace {

FileStamp stamp(ino_t inode, std::size_t hash) { return {true, 1, inode, 10, hash}; }

TEST(ReadRecord, TheFileAndItsContentBothCount) {
    struct Row {
        const char* what;
        FileStamp read;
        FileStamp now;
        ReadCheck expected;
    };
    const Row rows[] = {
        {"as read", stamp(5, 7), stamp(5, 7), ReadCheck::Unchanged},
        {"content changed", stamp(5, 7), stamp(5, 8), ReadCheck::Changed},
        {"size changed", stamp(5, 7), {true, 1, 5, 11, 7}, ReadCheck::Changed},
        // The same text behind another file: a link swapped in, a directory
        // above swapped for a link, a file replaced.
        {"another file", stamp(5, 7), stamp(6, 7), ReadCheck::Changed},
        {"another device", stamp(5, 7), {true, 2, 5, 10, 7}, ReadCheck::Changed},
        {"unreadable now", stamp(5, 7), FileStamp{}, ReadCheck::Changed},
        {"never read", FileStamp{}, stamp(6, 8), ReadCheck::NotRecorded},
    };
    WrittenFiles none;
    for (const Row& row : rows)
        EXPECT_EQ(check_read(row.read, row.now, none), row.expected) << row.what;
}

TEST(ReadRecord, WhatThisRunWroteIsFoundFromEveryNameOfTheFile) {
    WrittenFiles written;
    // Read as inode 5 (under any name: a link, a second hard link), now
    // inode 9 holding the new content.
    written.note(stamp(5, 7), stamp(9, 8));
    EXPECT_EQ(check_read(stamp(5, 7), stamp(9, 8), written), ReadCheck::Unchanged);
    EXPECT_EQ(check_read(stamp(5, 7), stamp(5, 7), written), ReadCheck::Changed);
    EXPECT_EQ(check_read(stamp(5, 7), stamp(9, 9), written), ReadCheck::Changed);
    // Another file read that now leads to what this run wrote is still
    // another file.
    EXPECT_EQ(check_read(stamp(6, 8), stamp(9, 8), written), ReadCheck::Changed);
    // Written again: the latest write counts.
    written.note(stamp(5, 7), stamp(10, 9));
    EXPECT_EQ(check_read(stamp(5, 7), stamp(10, 9), written), ReadCheck::Unchanged);
}

}  // namespace
}  // namespace qelm
