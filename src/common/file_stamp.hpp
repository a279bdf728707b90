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

// The stamp of `text`, read from the file `st` describes.
FileStamp stamp_of(const struct stat& st, std::string_view text);

}  // namespace qelm
