#include "common/file_stamp.hpp"

#include <sys/stat.h>

#include <functional>

namespace qelm {

FileStamp stamp_of(const struct stat& st, std::string_view text) {
    return {true, st.st_dev, st.st_ino, text.size(), std::hash<std::string_view>{}(text)};
}

}  // namespace qelm
