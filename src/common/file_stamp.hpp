// What a path led to when its file was read: which file (device and inode)
// and the content's size and hash. The changes of a file carry the stamp of
// the read they came from, so the writer can tell whether the path still
// leads to that file and that content.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

struct stat;

namespace qelm {

struct FileStamp {
    bool recorded = false;  // false: nothing known, nothing to compare
    dev_t device = 0;
    ino_t inode = 0;
    std::size_t size = 0;
    std::size_t hash = 0;

    bool operator==(const FileStamp&) const = default;
};

// The hash of a content is taken a block of this many bytes at a time (the
// last block may be shorter), so that a content written piece by piece is
// hashed as it goes, never held whole.
inline constexpr std::size_t content_block = 1 << 16;

// The hash of a content from its blocks, in order: every block but the last
// exactly `content_block` bytes.
class ContentHash {
public:
    void add_block(std::string_view block);
    std::size_t value() const { return value_; }

private:
    std::size_t value_ = 0;
};

// The hash of `text`, as ContentHash takes it block by block.
std::size_t content_hash(std::string_view text);

// The stamp of `text`, read from the file `st` describes.
FileStamp stamp_of(const struct stat& st, std::string_view text);

}  // namespace qelm
