#include "bump/collect.hpp"

#include <sys/stat.h>

#include "bump/lines.hpp"
#include "bump/policy.hpp"
#include "bump/read_record.hpp"
#include "bump/text_file.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

// The per-file forms of the two versions, the current one first.
struct FileVersions {
    std::string old_text;
    std::string new_text;
};

std::vector<std::string> copy_lines(const std::vector<std::string_view>& lines) {
    return {lines.begin(), lines.end()};
}

Change make_change(std::string_view text, const LineMatch& match, const FileVersions& versions,
                   std::size_t context, const std::filesystem::path& file) {
    std::string_view line = line_text(text, match.line);
    return Change{
        .file = file,
        .old_line = std::string(line),
        .new_line = replace_all(line, versions.old_text, versions.new_text),
        .context_before = copy_lines(lines_before(text, match.line.begin, context)),
        .context_after = copy_lines(lines_after(text, match.line.next, context)),
        .line_index = match.index,
        .selected = true,
    };
}

Result<FileVersions> file_versions(const Config& config, const FileConfig& entry,
                                   std::string_view current_version,
                                   std::string_view new_version) {
    FileKind kind = entry.kind.value_or(config.default_kind);
    auto old_text = validate_or_cast(current_version, kind, config.on_invalid_version, entry.src);
    if (!old_text) return fail(std::move(old_text.error()));
    auto new_text = validate_or_cast(new_version, kind, config.on_invalid_version, entry.src);
    if (!new_text) return fail(std::move(new_text.error()));
    return FileVersions{std::move(*old_text), std::move(*new_text)};
}

// Appends the changes of one configured file to `changes`.
Result<void> collect_file(const Config& config, const FileConfig& entry,
                          const std::filesystem::path& root, std::string_view current_version,
                          std::string_view new_version, std::vector<Change>& changes) {
    std::filesystem::path path = root / entry.src;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail("File not found: " + display_path(path));

    auto versions = file_versions(config, entry, current_version, new_version);
    if (!versions) return fail(std::move(versions.error()));

    auto text = read_text_file(path);
    if (!text) return fail("Failed to read " + path.string() + ": " + text.error());
    record_read(path, *text);

    // The empty text is in every line, so it can locate nothing.
    std::vector<LineMatch> matches;
    if (!versions->old_text.empty()) matches = find_matching_lines(*text, versions->old_text);
    if (matches.empty())
        return fail("Version '" + versions->old_text + "' not found in " + display_path(path));

    std::size_t context = config.context_lines.value_or(default_context_lines);
    changes.reserve(changes.size() + matches.size());
    for (const LineMatch& match : matches)
        changes.push_back(make_change(*text, match, *versions, context, path));
    return {};
}

}  // namespace

Result<std::vector<Change>> collect_changes(const Config& config,
                                            const std::filesystem::path& root,
                                            std::string_view current_version,
                                            std::string_view new_version) {
    std::vector<Change> changes;
    for (const FileConfig& entry : config.file) {
        auto collected = collect_file(config, entry, root, current_version, new_version, changes);
        if (!collected) return fail(std::move(collected.error()));
    }
    return changes;
}

}  // namespace qelm
