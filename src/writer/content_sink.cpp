#include "writer/content_sink.hpp"

#include <algorithm>

#include "common/descriptor.hpp"

namespace qelm {

// The block grows as pieces come: a small file's content costs no more.
ContentSink::ContentSink(int fd) : fd_(fd) {}

void ContentSink::put(std::string_view piece) {
    size_ += piece.size();
    while (!piece.empty()) {
        // Whole blocks of a long piece go out as they are, without a copy.
        if (block_.empty() && piece.size() >= content_block) {
            emit(piece.substr(0, content_block));
            piece.remove_prefix(content_block);
            continue;
        }
        std::size_t taken = std::min(content_block - block_.size(), piece.size());
        block_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        if (block_.size() == content_block) {
            emit(block_);
            block_.clear();
        }
    }
}

int ContentSink::finish() {
    if (!block_.empty()) emit(block_);
    block_.clear();
    return error_;
}

void ContentSink::emit(std::string_view block) {
    hash_.add_block(block);
    if (fd_ < 0)
        text_.append(block);
    else if (error_ == 0)
        error_ = write_all(fd_, block);
}

}  // namespace qelm
