// A new file content produced piece by piece and written as it comes: the
// pieces are gathered into blocks of `content_block` bytes (file_stamp.hpp),
// each block hashed and written out once full, so a content is never held
// whole on its way to a file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/file_stamp.hpp"

namespace qelm {

class ContentSink {
public:
    // Writes to `fd`; with -1, keeps the content in memory instead.
    explicit ContentSink(int fd);

    // Adds `piece` after what came before. After a failed write nothing
    // more is written; finish reports the failure.
    void put(std::string_view piece);

    // Writes out the last, partial block. Returns 0 or the errno value of
    // the first write that failed.
    int finish();

    // The content so far: its size, its hash (once finished, the same as
    // content_hash of the whole) and, in memory, its text.
    std::size_t size() const { return size_; }
    std::size_t hash() const { return hash_.value(); }
    std::string& text() { return text_; }

private:
    void emit(std::string_view block);

    int fd_;
    int error_ = 0;
    std::size_t size_ = 0;
    std::string block_;
    std::string text_;
    ContentHash hash_;
};

// Puts a whole new content into a sink, piece by piece.
using ContentWriter = std::function<void(ContentSink&)>;

}  // namespace qelm
