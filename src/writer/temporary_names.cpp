#include "writer/temporary_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/published.hpp"
#include "common/sigchain.hpp"
#include "writer/watchdog.hpp"

namespace qelm {

// The names one call has listed, as a signal handler sees them: never
// changed once published; a change publishes a new one and withdraws this.
struct NameSnapshot {
    pid_t owner = 0;  // a child forked by the host leaves its parent's names alone
    std::vector<std::string> names;
};

// The call's list: the names it has listed and the snapshot of them that
// handlers can reach, with the pushes of its handlers.
struct TemporaryNameList {
    std::vector<std::string> names;
    std::unique_ptr<const NameSnapshot> shown;
    int slot = -1;
    std::array<PushId, 5> pushes{};
};

namespace {

constexpr std::array ending_signals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ};

// Every call's published snapshot, on every thread of the process.
Published<const NameSnapshot, 128> published;

// The calling thread's call, while its outermost guard is in scope.
thread_local TemporaryNameList* current = nullptr;

// The helper of watchdog.hpp is one per process; calls on several threads
// share it: started for the first, stopped after the last, told to forget
// only once no call has a name listed.
std::mutex helper_mutex;
int helper_users = 0;
std::size_t helper_names = 0;

void share_helper() {
    std::lock_guard lock(helper_mutex);
    if (helper_users++ == 0) start_watching();
}

void leave_helper() {
    std::lock_guard lock(helper_mutex);
    if (--helper_users > 0) return;
    stop_watching();  // the helper removes what is still recorded
    helper_names = 0;
}

void helper_watch(std::span<const std::string> paths) {
    std::lock_guard lock(helper_mutex);
    watch_names(paths);
    helper_names += paths.size();
}

void helper_forget_one() {
    std::lock_guard lock(helper_mutex);
    if (helper_names > 0 && --helper_names == 0) forget_names();
}

// Publishes the list as it is now: the new snapshot first, then the old one
// withdrawn, so that a handler always finds every name.
void show(TemporaryNameList& list) {
    auto next = std::make_unique<NameSnapshot>();
    next->owner = ::getpid();
    std::copy_if(list.names.begin(), list.names.end(), std::back_inserter(next->names),
                 [](const std::string& name) { return !name.empty(); });
    int slot = next->names.empty() ? -1 : published.publish(next.get());
    published.withdraw(list.slot);
    list.slot = slot;
    list.shown = slot < 0 ? nullptr : std::move(next);
}

// Removes the files, then lets the signal do what it would have done: the
// default action, taken once the handler returns (the signal is blocked
// while it runs and stays pending).
void on_ending_signal(int sig) {
    int saved_errno = errno;
    remove_temporary_files();
    use_signal_below(sig);
    ::raise(sig);
    errno = saved_errno;
}

}  // namespace

TemporaryCleanup::TemporaryCleanup() {
    if (current) return;  // an outer guard of the same call holds the list
    list_ = std::make_unique<TemporaryNameList>();
    current = list_.get();
    share_helper();
    // A host that handles or ignores the signal keeps it.
    SignalAction action{on_ending_signal, 0, {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ}};
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        list_->pushes[i] = push_signal(ending_signals[i], action, PushWhen::only_default);
}

TemporaryCleanup::~TemporaryCleanup() {
    if (!list_) return;
    leave_helper();
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        pop_signal(ending_signals[i], list_->pushes[i]);
    published.withdraw(list_->slot);
    current = nullptr;
}

void add_temporary_names(std::span<const std::string> paths) {
    TemporaryNameList* list = current;
    if (!list) return;
    helper_watch(paths);  // before any of them can exist
    list->names.insert(list->names.end(), paths.begin(), paths.end());
    show(*list);
}

void add_temporary_name(const std::string& path) { add_temporary_names({&path, 1}); }

void remove_temporary_name(const std::string& path) {
    TemporaryNameList* list = current;
    if (!list || path.empty()) return;
    auto it = std::find(list->names.begin(), list->names.end(), path);
    if (it == list->names.end()) return;
    list->names.erase(it);
    show(*list);
    helper_forget_one();
}

namespace {

bool is_temporary_name(std::string_view name) {
    constexpr std::string_view prefix = ".qelm-";
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

void remove_leftover_temporaries(const std::filesystem::path& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) return;
    while (const dirent* entry = ::readdir(stream)) {
        if (!is_temporary_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) ::unlinkat(::dirfd(stream), entry->d_name, 0);
    }
    ::closedir(stream);
}

void remove_temporary_files() noexcept {
    pid_t self = ::getpid();
    published.for_each([self](const NameSnapshot& snapshot) {
        if (snapshot.owner != self) return;
        for (const std::string& name : snapshot.names) ::unlink(name.c_str());
    });
}

}  // namespace qelm
