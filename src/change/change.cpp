/*
 * Implements Change on a shared FileLines: each change keeps its index, its choice, a handle to
 * the file's text and the offset where its own line starts, and every accessor reads from that
 * text when called. A change built from a ChangeContent gets a FileLines of its own, with its new
 * line stored in `given`. One built from shared lines makes its new line by replacing old_version
 * with new_version in the old line, unless `given` has an entry at its offset. A change with no
 * lines answers with empty values.
 */
#include "change/change.hpp"

#include <algorithm>

#include "change/lines.hpp"
#include "common/text.hpp"

namespace qelm {

// The line and its choice share a word; the rest is the shared file and the
// line's offset in it.
static_assert(sizeof(Change) <= 3 * sizeof(std::size_t));

// Before {"a"}, old "v1" and after {"b", "c"} give the text "a\nv1\nb\nc\n", line_begin_ 2 and
// context 2; lines_before then finds only "a".
Change::Change(const ChangeContent& content, const FileStamp& read)
    : line_index(content.line_index), selected(content.selected), lines_(SharedLines::make()) {
    FileLines& lines = *lines_.get();
    lines.file = content.file;
    for (const std::string& line : content.context_before) lines.text += line + "\n";
    line_begin_ = lines.text.size();
    lines.text += content.old_line + "\n";
    for (const std::string& line : content.context_after) lines.text += line + "\n";
    lines.given.emplace_back(line_begin_, content.new_line);
    lines.context = std::max(content.context_before.size(), content.context_after.size());
    lines.read = read;
}

Change::Change(SharedLines lines, std::size_t line_index, std::size_t line_begin)
    : line_index(line_index), lines_(std::move(lines)), line_begin_(line_begin) {}

const std::filesystem::path& Change::file() const {
    static const std::filesystem::path none;
    // A static empty path lets the accessor return a reference even when the change has no lines.
    return lines_ ? lines_->file : none;
}

std::string_view Change::old_line() const {
    if (!lines_) return {};
    return line_text(lines_->text, line_at(lines_->text, line_begin_));
}

std::string Change::new_line() const {
    std::string line;
    append_new_line(line);
    return line;
}

void Change::append_new_line(std::string& out) const {
    if (!lines_) return;
    // A new line stored for this offset wins over the version replacement.
    if (auto given = lines_->given_at(line_begin_)) {
        out.append(*given);
        return;
    }
    append_replaced(out, old_line(), lines_->old_version, lines_->new_version);
}

std::vector<std::string_view> Change::context_before() const {
    if (!lines_) return {};
    return lines_before(lines_->text, line_begin_, lines_->context);
}

std::vector<std::string_view> Change::context_after() const {
    if (!lines_) return {};
    // The context after starts at the line that follows this one, found through line_at's `next`.
    return lines_after(lines_->text, line_at(lines_->text, line_begin_).next, lines_->context);
}

std::string_view Change::ending_of(std::string_view line) const {
    if (!lines_) return {};
    std::string_view text = lines_->text;
    // `line` must be a view into lines_->text, as the accessors above return; its end gives the
    // offset of its ending, so for the text "a\r\nb" and the line "a" the result is "\r\n".
    std::string_view after = text.substr(static_cast<std::size_t>(line.data() - text.data()) + line.size());
    if (after.starts_with("\r\n")) return after.substr(0, 2);
    if (after.starts_with('\n')) return after.substr(0, 1);
    return {};
}

const FileStamp& Change::read() const {
    static const FileStamp none;
    return lines_ ? lines_->read : none;
}

std::optional<std::string_view> Change::whole_text() const {
    // The text is offered only when the shared lines are flagged as holding the whole file.
    if (!lines_ || !lines_->whole) return std::nullopt;
    return lines_->text;
}

// Compares what the changes show, not their handles or offsets, so changes built separately from
// equal content are equal.
bool Change::operator==(const Change& other) const {
    return line_index == other.line_index && selected == other.selected && file() == other.file() &&
           old_line() == other.old_line() && new_line() == other.new_line() &&
           context_before() == other.context_before() && context_after() == other.context_after();
}

}  // namespace qelm
