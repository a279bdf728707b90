#include "writer/write_batch.hpp"

#include <sys/resource.h>

#include <algorithm>

#include "writer/temporary_names.hpp"
#include "common/output.hpp"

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

void WriteBatch::sweep_directory_of(const std::filesystem::path& real) {
    std::filesystem::path dir = real.parent_path();
    if (swept_.insert(dir).second) remove_leftover_temporaries(dir);
}

Result<void> WriteBatch::add(PendingFile file, std::string shown, std::string updated) {
    targets_.insert(file.target());
    files_.push_back(std::move(file));
    shown_.push_back(std::move(shown));
    updated_.push_back(std::move(updated));
    if (files_.size() < limit_) return {};
    return finish();
}

Result<void> WriteBatch::finish() {
    Result<void> result = finish_files();
    files_.clear();
    targets_.clear();
    shown_.clear();
    updated_.clear();
    return result;
}

Result<void> WriteBatch::finish_files() {
    if (files_.empty()) return {};
    if (auto flushed = flush_pending(files_); !flushed)
        return fail("Failed to write " + shown_.front() + ": " + flushed.error());
    plan_names(files_);
    std::set<std::filesystem::path> directories;
    std::size_t published = 0;
    Result<void> result;
    for (; published < files_.size(); ++published) {
        if (result = publish(files_[published]); !result) {
            result = fail("Failed to write " + shown_[published] + ": " + result.error());
            break;
        }
        directories.insert(files_[published].target().parent_path());
    }
    std::vector<std::filesystem::path> list(directories.begin(), directories.end());
    if (auto flushed = flush_directories(list); !flushed && result)
        result = fail("Failed to write " + shown_.front() + ": " + flushed.error());
    for (std::size_t i = 0; i < published; ++i) out(updated_[i]);
    return result;
}

}  // namespace qelm
