// One proposed edit of one line of one file.
//
// The lines a change shows are not copied into it: the changes of one file
// share one `FileLines` (the stretches of the file their context covers, kept
// once, and the rule that gives their new lines) and refer to it by an
// offset, so the memory of a bump grows with the files, not with
// `context-lines` times the matches. A new line is made when asked for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "change/file_lines.hpp"
#include "common/file_stamp.hpp"

namespace qelm {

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
    // The change of the line starting at `line_begin` in `lines->text`.
    Change(SharedLines lines, std::size_t line_index, std::size_t line_begin);

    const std::filesystem::path& file() const;
    std::string_view old_line() const;  // without its line terminator
    std::string new_line() const;
    // The same, appended to `out` (no allocation once `out` has room).
    void append_new_line(std::string& out) const;
    // Up to the file's context lines before and after the line, in file order.
    std::vector<std::string_view> context_before() const;
    std::vector<std::string_view> context_after() const;
    // What ends `line`, one of the lines above, in the file: "\r\n", "\n",
    // or "" for a last line without a line feed.
    std::string_view ending_of(std::string_view line) const;
    // What the file held when the change was read from it.
    const FileStamp& read() const;
    // The file's whole content as read, where the change keeps all of it.
    std::optional<std::string_view> whole_text() const;

    // Equal when they show the same: file, lines, context, index and choice.
    bool operator==(const Change& other) const;

private:
    SharedLines lines_;
    std::size_t line_begin_ = 0;
};

}  // namespace qelm
