#include "bump/collect.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "bump/display_path.hpp"
#include "bump/key_anchor.hpp"
#include "change/lines.hpp"
#include "bump/policy.hpp"
#include "bump/search.hpp"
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

// The stretches covering every match with `context` lines on each side,
// overlapping or touching ones joined. Each line is stepped over about once,
// whatever `context` is.
std::vector<Kept> kept_stretches(std::string_view text, const std::vector<LineMatch>& matches,
                                 std::size_t context) {
    std::vector<Kept> kept;
    for (const LineMatch& match : matches) {
        if (kept.empty() || match.index > kept.back().last_line + context + 1) {
            std::size_t begin = match.line.begin;
            for (std::size_t k = 0; k < context && begin > 0; ++k)
                begin = previous_line_start(text, begin);
            kept.push_back({begin, match.line.next, match.index});
        }
        extend_to(text, kept.back(), match.index + context);
    }
    return kept;
}

// The shown stretches of `text` and the changes' new lines, kept once. A file
// shown whole is moved in rather than copied.
std::shared_ptr<FileLines> keep_lines(std::string& text, const std::vector<Kept>& kept,
                                      std::size_t new_size) {
    auto lines = std::make_shared<FileLines>();
    if (kept.size() == 1 && kept[0].begin == 0 && kept[0].end == text.size()) {
        lines->text = std::move(text);
        lines->whole = true;
    } else {
        std::size_t size = 0;
        for (const Kept& k : kept) size += k.end - k.begin;
        lines->text.reserve(size);
        for (const Kept& k : kept) lines->text.append(text, k.begin, k.end - k.begin);
    }
    lines->new_lines.reserve(new_size);
    return lines;
}

// The new line of each match: every occurrence of the old text replaced, or,
// for a search text, the line it gives with only its anchored occurrences
// replaced.
struct NewLines {
    const FileVersions& versions;
    const std::vector<std::string>* given = nullptr;

    std::string operator()(std::size_t i, std::string_view old_line) const {
        if (given) return (*given)[i];
        return replace_all(old_line, versions.old_text, versions.new_text);
    }

    // At most the size of the new lines: each occurrence may grow by the
    // difference of the two texts.
    std::size_t bound(const std::vector<LineMatch>& matches) const {
        std::size_t bound = 0;
        if (given) {
            for (const std::string& line : *given) bound += line.size();
            return bound;
        }
        std::size_t old_size = versions.old_text.size();
        std::size_t growth =
            versions.new_text.size() > old_size ? versions.new_text.size() - old_size : 0;
        for (const LineMatch& match : matches) {
            std::size_t size = match.line.end - match.line.begin;
            bound += size + size / old_size * growth;
        }
        return bound;
    }
};

// The changes of one file, appended to `changes`: the one place where changes
// read from a file are built.
void add_changes(std::string& text, const std::vector<LineMatch>& matches,
                 const NewLines& new_lines, std::size_t context, const std::filesystem::path& file,
                 const FileStamp& read, std::vector<Change>& changes) {
    std::vector<Kept> kept = kept_stretches(text, matches, context);
    std::shared_ptr<FileLines> lines = keep_lines(text, kept, new_lines.bound(matches));
    lines->file = file;
    lines->context = context;
    lines->read = read;

    // Room grows by at least doubling, so many small files stay linear.
    std::size_t wanted = changes.size() + matches.size();
    if (wanted > changes.capacity()) changes.reserve(std::max(wanted, 2 * changes.capacity()));

    auto stretch = kept.begin();
    std::size_t offset = 0;  // of `stretch` in lines->text
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const LineMatch& match = matches[i];
        for (; match.line.begin >= stretch->end; ++stretch) offset += stretch->end - stretch->begin;
        std::size_t begin = offset + (match.line.begin - stretch->begin);
        std::string_view old_line = line_text(lines->text, line_at(lines->text, begin));
        std::size_t new_begin = lines->new_lines.size();
        lines->new_lines += new_lines(i, old_line);
        changes.emplace_back(lines, match.index, begin, new_begin,
                             lines->new_lines.size() - new_begin);
    }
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
    add_changes(text, matches, NewLines{versions, &given}, context, path, read, changes);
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
    add_changes(text, {line->match}, NewLines{versions, &given}, context, path, read, changes);
    return {};
}

// Appends the changes of one configured file to `changes`.
Result<void> collect_file(const Config& config, const FileConfig& entry,
                          const std::filesystem::path& root, std::string_view current_version,
                          std::string_view new_version, std::vector<Change>& changes) {
    std::filesystem::path path = root / entry.src;
    // No file name holds a NUL: the system would see only the part before it.
    bool nameable = path.native().find('\0') == std::string::npos;
    struct stat st {};
    if (!nameable || ::stat(path.c_str(), &st) != 0)
        return fail("File not found: " + display_path(path));

    auto versions = file_versions(config, entry, current_version, new_version);
    if (!versions) return fail(std::move(versions.error()));

    auto text = read_text_file(path);
    if (!text) return fail("Failed to read " + path.string() + ": " + text.error());
    FileStamp read = stamp_of(st, *text);
    std::size_t context = clamp_context(config.context_lines.value_or(default_context_lines));
    if (entry.key)
        return collect_keyed(context, *entry.key, *text, *versions, path, read, changes);
    if (entry.search)
        return collect_searched(context, *entry.search, *text, *versions, path, read, changes);

    // The empty text is in every line, so it can locate nothing.
    std::vector<LineMatch> matches;
    if (!versions->old_text.empty()) matches = find_matching_lines(*text, versions->old_text);
    if (matches.empty()) return fail(not_found(versions->old_text, path));

    add_changes(*text, matches, NewLines{*versions}, context, path, read, changes);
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
