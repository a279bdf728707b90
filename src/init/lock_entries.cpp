/*
 * Scans a Cargo.lock line by line. A `[[package]]` header starts a new entry and any other header
 * ends it. Inside an entry, the quoted name and version lines and any source line fill it in.
 * Lines before the first package are skipped.
 */
#include "init/lock_entries.hpp"

#include "change/lines.hpp"

namespace qelm {
namespace {

// The quoted value of `key = "..."` on `line`, when the line is that.
bool take_string(std::string_view line, std::string_view key, std::string& value) {
    std::string prefix = std::string(key) + " = \"";
    // The size check rejects a bare `name = "` line, whose only quote would otherwise pass as both
    // the opening and the closing one.
    if (!line.starts_with(prefix) || !line.ends_with('"') || line.size() <= prefix.size())
        return false;
    value = std::string(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    return true;
}

}  // namespace

std::vector<LockEntry> lock_entries(std::string_view text) {
    std::vector<LockEntry> entries;
    bool inside = false;
    for (std::string_view line : split_lines(text)) {
        if (line.starts_with('[')) {
            inside = line == "[[package]]";
            if (inside) entries.emplace_back();
            continue;
        }
        if (!inside) continue;
        LockEntry& entry = entries.back();
        if (!take_string(line, "name", entry.name)) take_string(line, "version", entry.version);
        if (line.starts_with("source = ")) entry.has_source = true;
    }
    return entries;
}

}  // namespace qelm
