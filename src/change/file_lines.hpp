// What the changes of one file show, kept once for all of them, and the
// one-word owner they share it through.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_stamp.hpp"

namespace qelm {

struct FileLines {
    std::filesystem::path file;  // project root joined with the entry's src
    std::string text;            // whole lines of the file: the stretches shown, back to back
    bool whole = false;          // `text` is the file's whole content as read
    // A change's new line is its old line with every `old_version` made
    // `new_version`, unless `given` holds it: new lines by the offset of
    // their line in `text`, ascending.
    std::string old_version;
    std::string new_version;
    std::vector<std::pair<std::size_t, std::string>> given;
    std::size_t context = 0;  // lines shown on each side of a change, at most
    FileStamp read;           // the file and content the changes were read from

    // The new line given for the line starting at `line_begin`, if any.
    std::optional<std::string_view> given_at(std::size_t line_begin) const;

    mutable std::atomic<std::size_t> owners{0};  // the SharedLines holding it
};

// Shared ownership of a FileLines in one word (std::shared_ptr takes two):
// a bump may hold a million changes of one file. The last owner gone
// deletes it.
class SharedLines {
public:
    SharedLines() = default;
    static SharedLines make();
    SharedLines(const SharedLines& other) noexcept;
    SharedLines(SharedLines&& other) noexcept : lines_(std::exchange(other.lines_, nullptr)) {}
    SharedLines& operator=(SharedLines other) noexcept {
        std::swap(lines_, other.lines_);
        return *this;
    }
    ~SharedLines();

    FileLines* get() const { return lines_; }
    FileLines* operator->() const { return lines_; }
    explicit operator bool() const { return lines_ != nullptr; }

private:
    FileLines* lines_ = nullptr;
};

}  // namespace qelm
