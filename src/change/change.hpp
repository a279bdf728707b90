// One proposed edit of one line of one file.
//
// The lines a change shows are not copied into it: the changes of one file
// share one `FileLines` (the stretches of the file their context covers, kept
// once, and their new lines) and refer to it by offsets, so the memory of a
// bump grows with the files, not with `context-lines` times the matches.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_stamp.hpp"

namespace qelm {

// What the changes of one file show, kept once for all of them.
struct FileLines {
    std::filesystem::path file;  // project root joined with the entry's src
    std::string text;            // whole lines of the file: the stretches shown, back to back
    bool whole = false;          // `text` is the file's whole content as read
    std::string new_lines;       // the changes' new lines, back to back
    std::size_t context = 0;     // lines shown on each side of a change, at most
    FileStamp read;              // the file and content the changes were read from
};

// A change spelled out field by field, for changes not read from a file.
// Its lines hold no line feed and do not end in a carriage return.
struct ChangeContent {
    std::filesystem::path file;
    std::string old_line;
    std::string new_line;
    std::vector<std::string> context_before;
    std::vector<std::string> context_after;
    std::size_t line_index = 0;
    bool selected = true;
};

struct Change {
    // One word for both: a bump may hold a million changes.
    std::size_t line_index : 63 = 0;  // 0-based
    bool selected : 1 = true;

    Change() = default;
    // A content is a change; `read` is what its file held when it was read
    // (not recorded: the writer compares nothing).
    Change(const ChangeContent& content, const FileStamp& read = {});  // NOLINT
    // The change of the line starting at `line_begin` in `lines->text`, whose
    // new line is `lines->new_lines` from `new_begin` for `new_size` bytes.
    Change(std::shared_ptr<const FileLines> lines, std::size_t line_index, std::size_t line_begin,
           std::size_t new_begin, std::size_t new_size);

    const std::filesystem::path& file() const;
    std::string_view old_line() const;  // without its line terminator
    std::string_view new_line() const;
    // Up to the file's context lines before and after the line, in file order.
    std::vector<std::string_view> context_before() const;
    std::vector<std::string_view> context_after() const;
    // What the file held when the change was read from it.
    const FileStamp& read() const;
    // The file's whole content as read, where the change keeps all of it.
    std::optional<std::string_view> whole_text() const;

    // Equal when they show the same: file, lines, context, index and choice.
    bool operator==(const Change& other) const;

private:
    std::shared_ptr<const FileLines> lines_;
    std::size_t line_begin_ = 0;
    std::size_t new_begin_ = 0;
    std::size_t new_size_ = 0;
};

}  // namespace qelm
