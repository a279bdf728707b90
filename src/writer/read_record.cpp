#include "writer/read_record.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qelm {
namespace {

struct Record {
    dev_t device = 0;
    ino_t inode = 0;
    std::size_t size = 0;
    std::size_t hash = 0;
};

// By real path: a file an editor replaced (a new inode) is still the file
// that was read.
std::map<std::string, Record>& records() {
    static std::map<std::string, Record> map;
    return map;
}

std::string real_path(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

Record record_of(const struct stat& st, std::string_view text) {
    return {st.st_dev, st.st_ino, text.size(), std::hash<std::string_view>{}(text)};
}

}  // namespace

void record_read(const std::filesystem::path& path, std::string_view text) {
    struct stat st {};
    std::string real = real_path(path);
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return;
    records()[real] = record_of(st, text);
}

ReadCheck check_read(const std::filesystem::path& real, std::string_view text) {
    auto it = records().find(real.native());
    if (it == records().end()) return ReadCheck::NotRecorded;
    const Record& recorded = it->second;
    bool same =
        recorded.size == text.size() && recorded.hash == std::hash<std::string_view>{}(text);
    return same ? ReadCheck::Unchanged : ReadCheck::Changed;
}

void record_written(const std::filesystem::path& real, std::string_view text) {
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) return;
    Record written = record_of(st, text);
    auto it = records().find(real.native());
    if (it != records().end()) it->second = written;
    // The other names of a file with hard links hold the new text too.
    if (st.st_nlink > 1)
        for (auto& [name, record] : records())
            if (record.device == written.device && record.inode == written.inode) record = written;
}

void forget_reads() { records().clear(); }

}  // namespace qelm
