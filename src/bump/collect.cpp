#include "bump/collect.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "bump/display_path.hpp"
#include "bump/key_anchor.hpp"
#include "change/lines.hpp"
#include "bump/policy.hpp"
#include "bump/search.hpp"
#include "writer/in_place.hpp"
#include "writer/text_file.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

// The per-file forms of the two versions, the current one first.
struct FileVersions {
    std::string old_text;
    std::string new_text;
};

// More context than a file has lines shows the whole file.
std::size_t clamp_context(std::uint64_t context) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(context, std::numeric_limits<std::size_t>::max() / 4));
}

// A stretch of whole lines kept for the changes: bytes [begin, end) of the
// file, its last line numbered `last_line`.
struct Kept {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t last_line = 0;
};

// Extends `kept` line by line until it reaches line `last` or the end.
void extend_to(std::string_view text, Kept& kept, std::size_t last) {
    while (kept.last_line < last && kept.end < text.size()) {
        kept.end = line_at(text, kept.end).next;
        ++kept.last_line;
    }
}

// The changes of one file, built match by match in file order: the first
// place where changes read from a file are made. The stretches of the file
// that the matches and `context` lines on each side cover (overlapping or
// touching ones joined) are found as the matches come, each line stepped
// over about once whatever `context` is; a change refers to its line by its
// offset in those stretches kept back to back.
class FileChanges {
public:
    FileChanges(std::string_view text, std::size_t context, std::vector<Change>& changes)
        : text_(text), context_(context), changes_(changes), lines_(SharedLines::make()) {
        lines_->context = context;
    }

    FileLines& lines() { return *lines_.get(); }
    bool empty() const { return kept_.empty(); }

    // The change of `match`, after every earlier match of the file; its new
    // line given, or (none) made from its old line by the file's versions.
    void add(const LineMatch& match, std::string* given = nullptr) {
        if (kept_.empty() || match.index > kept_.back().last_line + context_ + 1)
            start_stretch(match);
        extend_to(text_, kept_.back(), match.index + context_);
        std::size_t begin = offset_ + (match.line.begin - kept_.back().begin);
        if (given) lines_->given.emplace_back(begin, std::move(*given));
        make_room(match);
        changes_.emplace_back(lines_, match.index, begin);
        ++added_;
    }

    // Keeps the stretches; a file kept whole is moved in rather than copied.
    void finish(std::string& text) {
        FileLines& lines = *lines_.get();
        if (kept_.size() == 1 && kept_[0].begin == 0 && kept_[0].end == text.size()) {
            lines.text = std::move(text);
            lines.whole = true;
            return;
        }
        lines.text.reserve(offset_ + (kept_.empty() ? 0 : kept_.back().end - kept_.back().begin));
        for (const Kept& k : kept_) lines.text.append(text, k.begin, k.end - k.begin);
    }

private:
    // Room for the changes still to come, guessed from how densely the
    // matches so far fill the file: a large file of many matches gets one
    // array rather than a doubling one, whose every growth holds the old
    // and the new array at once. A guess from a few matches early in a
    // large file may be far too high, so the room grows at most 64-fold at
    // a time (what is reserved and never used is never touched either).
    // Across files the room still grows by half.
    void make_room(const LineMatch& match) {
        std::size_t size = changes_.size();
        if (size < changes_.capacity()) return;
        double rest = static_cast<double>(text_.size() - match.line.begin);
        double guess = static_cast<double>(added_) * rest / static_cast<double>(match.line.begin + 1);
        double most = 64.0 * static_cast<double>(std::max(size, std::size_t{16}));
        auto more = static_cast<std::size_t>(std::min(guess * 1.125, most));
        changes_.reserve(size + std::max({more, size / 2, std::size_t{16}}));
    }

    void start_stretch(const LineMatch& match) {
        if (!kept_.empty()) offset_ += kept_.back().end - kept_.back().begin;
        std::size_t begin = match.line.begin;
        for (std::size_t k = 0; k < context_ && begin > 0; ++k)
            begin = previous_line_start(text_, begin);
        kept_.push_back({begin, match.line.next, match.index});
    }

    std::string_view text_;
    std::size_t context_;
    std::vector<Change>& changes_;
    SharedLines lines_;
    std::vector<Kept> kept_;
    std::size_t offset_ = 0;  // of the last stretch in the kept text
    std::size_t added_ = 0;   // changes of this file so far
};

// Makes the changes of `matches`, their new lines given, and keeps their
// lines from `text`.
void add_given(std::string& text, const std::vector<LineMatch>& matches,
               std::vector<std::string>& given, std::size_t context,
               const std::filesystem::path& file, const FileStamp& read,
               std::vector<Change>& changes) {
    FileChanges made(text, context, changes);
    made.lines().file = file;
    made.lines().read = read;
    for (std::size_t i = 0; i < matches.size(); ++i) made.add(matches[i], &given[i]);
    made.finish(text);
}

Result<FileVersions> file_versions(const Config& config, const FileConfig& entry,
                                   std::string_view current_version, std::string_view new_version) {
    FileKind kind = entry.kind.value_or(config.default_kind);
    auto old_text = validate_or_cast(current_version, kind, config.on_invalid_version, entry.src);
    if (!old_text) return fail(std::move(old_text.error()));
    auto new_text = validate_or_cast(new_version, kind, config.on_invalid_version, entry.src);
    if (!new_text) return fail(std::move(new_text.error()));
    return FileVersions{std::move(*old_text), std::move(*new_text)};
}

std::string not_found(std::string_view old_text, const std::filesystem::path& path) {
    return "Version '" + std::string(old_text) + "' not found in " + display_path(path);
}

// A search text that cannot work, or an entry anchored twice, fails the bump
// before any file is read.
Result<void> check_anchors(const Config& config) {
    for (const FileConfig& entry : config.file) {
        if (entry.search && entry.key)
            return fail("Invalid key for file '" + entry.src.string() +
                        "': give either search or key, not both");
        if (!entry.search) continue;
        auto pattern = parse_search(*entry.search);
        if (!pattern)
            return fail("Invalid search text for file '" + entry.src.string() +
                        "': " + pattern.error());
    }
    return {};
}

// The changes of a file entry with a search text: one per line on which an
// occurrence puts its version, only those versions replaced.
Result<void> collect_searched(std::size_t context, const std::string& search, std::string& text,
                              const FileVersions& versions, const std::filesystem::path& path,
                              const FileStamp& read, std::vector<Change>& changes) {
    auto pattern = parse_search(search);  // checked before any file was read
    std::vector<SearchLine> lines;
    if (pattern && !versions.old_text.empty())
        lines = find_search_lines(text, *pattern, versions.old_text, versions.new_text);
    // The file may hold the version elsewhere: the message names the anchor.
    if (lines.empty())
        return fail(not_found(versions.old_text, path) + " with search '" + search + "'");

    std::vector<LineMatch> matches;
    std::vector<std::string> given;
    matches.reserve(lines.size());
    given.reserve(lines.size());
    for (SearchLine& line : lines) {
        matches.push_back(line.match);
        given.push_back(std::move(line.new_line));
    }
    add_given(text, matches, given, context, path, read, changes);
    return {};
}

// The change of a file entry with a key: the line of the value at the key.
Result<void> collect_keyed(std::size_t context, const std::vector<std::string>& key,
                           std::string& text, const FileVersions& versions,
                           const std::filesystem::path& path, const FileStamp& read,
                           std::vector<Change>& changes) {
    auto line = find_key_line(text, path, key, versions.old_text, versions.new_text);
    if (!line) return fail(std::move(line.error()));
    std::vector<std::string> given{std::move(line->new_line)};
    add_given(text, {line->match}, given, context, path, read, changes);
    return {};
}

// Appends the changes of one configured file to `changes`.
Result<void> collect_file(const Config& config, const FileConfig& entry,
                          const std::filesystem::path& root, std::string_view current_version,
                          std::string_view new_version, std::vector<Change>& changes) {
    std::filesystem::path path = root / entry.src;
    // No file name holds a NUL: the system would see only the part before it.
    bool nameable = path.native().find('\0') == std::string::npos;
    // A copy an interrupted write left is said first, whatever the file holds.
    if (nameable)
        if (auto clear = check_no_leftover_copy(path); !clear) return fail(clear.error());
    struct stat st {};
    auto text = nameable ? read_text_file(path, &st) : fail("");
    if (!text && (!nameable || ::stat(path.c_str(), &st) != 0))
        return fail("File not found: " + display_path(path));

    auto versions = file_versions(config, entry, current_version, new_version);
    if (!versions) return fail(std::move(versions.error()));

    if (!text) return fail("Failed to read " + path.string() + ": " + text.error());
    FileStamp read = stamp_of(st, *text);
    std::size_t context = clamp_context(config.context_lines.value_or(default_context_lines));
    if (entry.key)
        return collect_keyed(context, *entry.key, *text, *versions, path, read, changes);
    if (entry.search)
        return collect_searched(context, *entry.search, *text, *versions, path, read, changes);

    // Each match becomes a change as it is found; the new lines are made
    // from the versions when asked for.
    FileChanges made(*text, context, changes);
    FileLines& lines = made.lines();
    lines.file = path;
    lines.read = read;
    lines.old_version = versions->old_text;
    lines.new_version = versions->new_text;
    // The empty text is in every line, so it can locate nothing.
    if (!versions->old_text.empty())
        for_each_matching_line(*text, versions->old_text,
                               [&](const LineMatch& match) { made.add(match); });
    if (made.empty()) return fail(not_found(versions->old_text, path));
    made.finish(*text);
    return {};
}

}  // namespace

Result<std::vector<Change>> collect_changes(const Config& config, const std::filesystem::path& root,
                                            std::string_view current_version,
                                            std::string_view new_version) {
    if (auto anchors = check_anchors(config); !anchors) return fail(anchors.error());
    std::vector<Change> changes;
    for (const FileConfig& entry : config.file) {
        auto collected = collect_file(config, entry, root, current_version, new_version, changes);
        if (!collected) return fail(std::move(collected.error()));
    }
    return changes;
}

}  // namespace qelm
