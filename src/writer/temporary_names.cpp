#include "writer/temporary_names.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/published.hpp"
#include "common/sigchain.hpp"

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
    pid_t owner = ::getpid();  // the call runs in this process throughout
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

// Publishes the list as it is now: the new snapshot first, then the old one
// withdrawn, so that a handler always finds every name.
void show(TemporaryNameList& list) {
    auto next = std::make_unique<NameSnapshot>();
    next->owner = list.owner;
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
    // A host that handles or ignores the signal keeps it.
    SignalAction action{on_ending_signal, 0, {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ}};
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        list_->pushes[i] = push_signal(ending_signals[i], action, PushWhen::only_default);
}

TemporaryCleanup::~TemporaryCleanup() {
    if (!list_) return;
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        pop_signal(ending_signals[i], list_->pushes[i]);
    published.withdraw(list_->slot);
    current = nullptr;
}

void add_temporary_name(const std::string& path) {
    TemporaryNameList* list = current;
    if (!list) return;
    list->names.push_back(path);
    show(*list);  // before the name can exist
}

void remove_temporary_name(const std::string& path) {
    TemporaryNameList* list = current;
    if (!list || path.empty()) return;
    auto it = std::find(list->names.begin(), list->names.end(), path);
    if (it == list->names.end()) return;
    list->names.erase(it);
    show(*list);
}

void remove_temporary_files() noexcept {
    pid_t self = ::getpid();
    published.for_each([self](const NameSnapshot& snapshot) {
        if (snapshot.owner != self) return;
        for (const std::string& name : snapshot.names) ::unlink(name.c_str());
    });
}

}  // namespace qelm
