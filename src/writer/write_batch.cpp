/*
 * Collects prepared files and puts them in place in groups: add holds each file until limit_ are
 * held, then put_in_place flushes them all with one flush_pending, publishes them one at a time
 * and records each success in written_, renamed_into_ and updated_. settle, called by finish or
 * the destructor, flushes each directory renamed into once and prints the lines gathered since the
 * last settle.
 */
#include "writer/write_batch.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <utility>

#include "common/output.hpp"
#include "writer/directory_names.hpp"
#include "writer/new_name.hpp"

namespace qelm {
namespace {

// A quarter of the soft descriptor limit, clamped to 1..1024: a soft limit of 1024 gives 256, an
// unlimited one gives 1024, and a failed getrlimit gives 16.
std::size_t open_file_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
    return static_cast<std::size_t>(std::clamp<rlim_t>(limit.rlim_cur / 4, 1, 1024));
}

}  // namespace

WriteBatch::WriteBatch() : limit_(open_file_limit()) {}

// Its error is discarded; files still held are never published and are dropped with files_.
WriteBatch::~WriteBatch() { (void)settle(); }

bool WriteBatch::holds(const std::filesystem::path& real) const {
    return targets_.contains(real.native());
}

WriteBatch::Directory& WriteBatch::directory_of(const std::filesystem::path& real) {
    std::filesystem::path dir = real.parent_path();
    auto found = directories_.find(dir.native());
    if (found == directories_.end()) {
        // Listed once for both the new names a killed run left and the
        // copies of old contents.
        Directory facts{{}, is_append_only(dir)};
        if (auto names = directory_names(dir)) {
            facts.leftovers = leftover_names(dir, *names);
            copies_.take(dir, *names);
        }
        found = directories_.emplace(dir.native(), std::move(facts)).first;
    }
    return found->second;
}

Surroundings WriteBatch::surroundings_of(const std::filesystem::path& real) {
    bool append_only = directory_of(real).append_only;
    copies_.note(real);
    return {append_only, &copies_};
}

void WriteBatch::sweep_leftovers_of(const std::filesystem::path& real) {
    const std::vector<std::string>& leftovers = directory_of(real).leftovers;
    if (!leftovers.empty())
        remove_leftovers_of(real.parent_path(), leftovers, real.filename().native());
}

Result<void> WriteBatch::add(PendingFile file, const FileStamp& read, std::string shown,
                             std::string updated) {
    targets_.insert(file.target().native());
    files_.push_back(std::move(file));
    held_.push_back({read, std::move(shown), std::move(updated)});
    // With limit_ 256, the 256th add puts the whole batch in place.
    if (files_.size() < limit_) return {};
    return put_in_place();
}

Result<void> WriteBatch::finish() {
    Result<void> result = put_in_place();
    // A put_in_place failure is reported before a settle failure, but settle still runs so the
    // files already renamed are flushed and printed.
    if (auto settled = settle(); !settled && result) result = settled;
    return result;
}

Result<void> WriteBatch::put_in_place() {
    Result<void> result;
    // One flush covers every held file, so its error is shown under the first file's name, and no
    // file is then published.
    if (!files_.empty())
        if (auto flushed = flush_pending(files_); !flushed)
            result = fail("Failed to write " + held_.front().shown + ": " + flushed.error());
    for (std::size_t i = 0; result && i < files_.size(); ++i) {
        const Held& held = held_[i];
        auto done = publish(files_[i]);
        if (!done)
            result = fail("Failed to write " + held.shown + ": " + done.error());
        else if (*done == PublishOutcome::TargetChanged)
            result = fail(held.shown + " changed since it was read; nothing written to it");
        // Files after a failure are never published; the clear below drops them, while those
        // renamed before it stay recorded for settle.
        if (!result) break;
        written_.note(held.read, files_[i].written());
        renamed_into_.insert(files_[i].target().parent_path());
        if (first_shown_.empty()) first_shown_ = held.shown;
        updated_ += held.updated;
    }
    files_.clear();
    held_.clear();
    targets_.clear();
    return result;
}

// The renames since the last settle reach the disk, one flush per directory;
// then their lines are printed.
Result<void> WriteBatch::settle() {
    std::vector<std::filesystem::path> list(renamed_into_.begin(), renamed_into_.end());
    Result<void> result;
    if (auto flushed = flush_directories(list); !flushed)
        result = fail("Failed to write " + first_shown_ + ": " + flushed.error());
    if (!updated_.empty()) out(updated_);
    renamed_into_.clear();
    updated_.clear();
    first_shown_.clear();
    return result;
}

}  // namespace qelm
