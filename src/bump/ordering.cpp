/*
 * Warns when the next version sorts before the current one under a file's own flavour. Each file
 * entry's two versions are put into its form by validate_or_cast. Files with no form, or whose
 * versions do not go backwards, are skipped. The rest are grouped by flavour and pair of forms,
 * and each group gives one line in the order it was first seen.
 */
#include "bump/ordering.hpp"

#include <algorithm>
#include <tuple>

#include "bump/policy.hpp"
#include "version/order.hpp"

namespace qelm {
namespace {

// The files that share one flavour and one pair of forms.
struct Backwards {
    FileKind kind;
    std::string current;
    std::string next;
    std::string files;
};

}  // namespace

std::vector<std::string> ordering_warnings(const Config& config, std::string_view current,
                                           std::string_view next) {
    std::vector<Backwards> found;
    for (const FileConfig& entry : config.file) {
        FileKind kind = entry.kind.value_or(config.default_kind);
        auto from = validate_or_cast(current, kind, config.on_invalid_version, entry.src);
        auto to = validate_or_cast(next, kind, config.on_invalid_version, entry.src);
        // Equal versions give no warning; only a strict less-than does.
        if (!from || !to || compare_versions(kind, *to, *from) != std::strong_ordering::less)
            continue;
        auto same = [&](const Backwards& b) {
            return std::tie(b.kind, b.current, b.next) == std::tie(kind, *from, *to);
        };
        auto it = std::find_if(found.begin(), found.end(), same);
        if (it == found.end()) it = found.insert(found.end(), {kind, *from, *to, {}});
        // The comma goes only between names, so the first file adds none.
        it->files += (it->files.empty() ? "" : ", ") + entry.src.string();
    }
    std::vector<std::string> lines;
    for (const Backwards& b : found)
        lines.push_back("Warning: " + b.next + " sorts before " + b.current + " as a " +
                        std::string(flavour_name(b.kind)) + " version (" + b.files + ")");
    return lines;
}

}  // namespace qelm
