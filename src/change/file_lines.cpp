/*
 * Finds a given new line by binary search over the offset-sorted `given`, and keeps a count in
 * each FileLines so that every SharedLines copy shares it and the last one destroyed deletes it.
 */
#include "change/file_lines.hpp"

#include <algorithm>

namespace qelm {

std::optional<std::string_view> FileLines::given_at(std::size_t line_begin) const {
    auto before = [](const auto& entry, std::size_t at) { return entry.first < at; };
    auto found = std::lower_bound(given.begin(), given.end(), line_begin, before);
    if (found == given.end() || found->first != line_begin) return std::nullopt;
    return found->second;
}

SharedLines SharedLines::make() {
    SharedLines shared;
    shared.lines_ = new FileLines;
    shared.lines_->owners.store(1, std::memory_order_relaxed);
    return shared;
}

SharedLines::SharedLines(const SharedLines& other) noexcept : lines_(other.lines_) {
    if (lines_) lines_->owners.fetch_add(1, std::memory_order_relaxed);
}

SharedLines::~SharedLines() {
    // The acq_rel drop makes every other owner's writes visible to the owner that deletes.
    if (lines_ && lines_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete lines_;
}

}  // namespace qelm
