// A content written piece by piece: what reaches the file, and its hash,
// are those of the whole content, however it is cut into pieces.
#include "writer/content_sink.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/descriptor.hpp"
#include "common/file_stamp.hpp"

namespace qelm {
namespace {

// `size` bytes that differ from block to block.
std::string text_of(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return text;
}

// What `fd` holds from its start.
std::string contents(int fd) {
    std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
}

void put_in_pieces(ContentSink& sink, std::string_view text, std::size_t piece) {
    for (std::size_t at = 0; at < text.size(); at += piece) sink.put(text.substr(at, piece));
}

TEST(ContentSink, WrittenAndHashedAsTheWholeContent) {
    const std::size_t sizes[] = {0, 1, content_block - 1, content_block, content_block + 1,
                                 4 * content_block + 3};
    // Whole, line-sized, just under a block, and more than a block (a piece
    // that fills a started block, then goes out in whole blocks).
    const std::size_t pieces[] = {1 << 30, 7, content_block - 1, content_block + 100};
    for (std::size_t size : sizes) {
        std::string text = text_of(size);
        for (std::size_t piece : pieces) {
            SCOPED_TRACE("size " + std::to_string(size) + ", pieces of " + std::to_string(piece));
            ContentSink memory(-1);
            put_in_pieces(memory, text, piece);
            EXPECT_EQ(memory.finish(), 0);
            EXPECT_EQ(memory.text(), text);
            EXPECT_EQ(memory.size(), size);
            EXPECT_EQ(memory.hash(), content_hash(text));

            FileDescriptor fd(::memfd_create("content", MFD_CLOEXEC));
            ASSERT_GE(fd.get(), 0);
            ContentSink file(fd.get());
            put_in_pieces(file, text, piece);
            EXPECT_EQ(file.finish(), 0);
            EXPECT_EQ(contents(fd.get()), text);
            EXPECT_EQ(file.hash(), content_hash(text));
            EXPECT_TRUE(file.text().empty());
        }
    }
}

TEST(ContentSink, TheHashTellsContentsApart) {
    std::string text = text_of(3 * content_block);
    std::string later_block = text;
    later_block[2 * content_block + 5] ^= 1;
    std::string swapped = text.substr(content_block, content_block) +
                          text.substr(0, content_block) + text.substr(2 * content_block);
    EXPECT_NE(content_hash(text), content_hash(later_block));
    EXPECT_NE(content_hash(text), content_hash(swapped));
    EXPECT_NE(content_hash(""), content_hash(std::string(1, '\0')));
}

TEST(ContentSink, AFailedWriteIsReportedByFinish) {
    FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));  // writes fail: EBADF
    ContentSink sink(fd.get());
    std::string text = text_of(2 * content_block + 1);
    put_in_pieces(sink, text, 1000);
    EXPECT_EQ(sink.finish(), EBADF);
    EXPECT_EQ(sink.size(), text.size());
}

}  // namespace
}  // namespace qelm
