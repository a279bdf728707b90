#include "writer/write_batch.hpp"

#include <sys/resource.h>

#include <algorithm>

#include "common/output.hpp"
#include "writer/new_name.hpp"

namespace qelm {
namespace {

std::size_t open_file_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
    return static_cast<std::size_t>(std::clamp<rlim_t>(limit.rlim_cur / 4, 1, 256));
}

}  // namespace

WriteBatch::WriteBatch() : limit_(open_file_limit()) {}

bool WriteBatch::holds(const std::filesystem::path& real) const { return targets_.contains(real); }

void WriteBatch::sweep_leftovers_of(const std::filesystem::path& real) {
    std::filesystem::path dir = real.parent_path();
    auto found = leftovers_.find(dir);
    if (found == leftovers_.end()) found = leftovers_.emplace(dir, leftover_names(dir)).first;
    if (!found->second.empty()) remove_leftovers_of(dir, found->second, real.filename().native());
}

Result<void> WriteBatch::add(PendingFile file, const FileStamp& read, std::string shown,
                             std::string updated) {
    targets_.insert(file.target());
    files_.push_back(std::move(file));
    held_.push_back({read, std::move(shown), std::move(updated)});
    if (files_.size() < limit_) return {};
    return finish();
}

Result<void> WriteBatch::finish() {
    Result<void> result = finish_files();
    files_.clear();
    held_.clear();
    targets_.clear();
    return result;
}

Result<void> WriteBatch::finish_files() {
    if (files_.empty()) return {};
    if (auto flushed = flush_pending(files_); !flushed)
        return fail("Failed to write " + held_.front().shown + ": " + flushed.error());
    std::set<std::filesystem::path> directories;
    std::size_t published = 0;
    Result<void> result;
    for (; published < files_.size(); ++published) {
        const Held& held = held_[published];
        auto done = publish(files_[published]);
        if (!done) {
            result = fail("Failed to write " + held.shown + ": " + done.error());
            break;
        }
        if (*done == Published::Changed) {
            result = fail(held.shown + " changed since it was read; nothing written to it");
            break;
        }
        written_.note(held.read, files_[published].written());
        directories.insert(files_[published].target().parent_path());
    }
    std::vector<std::filesystem::path> list(directories.begin(), directories.end());
    if (auto flushed = flush_directories(list); !flushed && result)
        result = fail("Failed to write " + held_.front().shown + ": " + flushed.error());
    for (std::size_t i = 0; i < published; ++i) out(held_[i].updated);
    return result;
}

}  // namespace qelm
