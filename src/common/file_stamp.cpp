#include "common/file_stamp.hpp"

#include <sys/stat.h>

#include <functional>

namespace qelm {

void ContentHash::add_block(std::string_view block) {
    // Each block's hash mixed into the hash so far, so that order counts.
    std::size_t h = std::hash<std::string_view>{}(block);
    value_ ^= h + 0x9e3779b97f4a7c15ULL + (value_ << 6) + (value_ >> 2);
}

std::size_t content_hash(std::string_view text) {
    ContentHash hash;
    for (std::size_t at = 0; at < text.size(); at += content_block)
        hash.add_block(text.substr(at, content_block));
    return hash.value();
}

FileStamp stamp_of(const struct stat& st, std::string_view text) {
    return {true, st.st_dev, st.st_ino, text.size(), content_hash(text)};
}

}  // namespace qelm
