#include "writer/temporary_names.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <vector>


namespace qelm {
namespace {

constexpr std::array ending_signals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ};

// The listed names, in the order they were listed; a name taken off is
// left empty until the list is, as names go in about the order they came
// (a batch's renames follow its naming), so finding one stays short.
// Changed only with the ending signals blocked, so the handler never sees
// it half-updated.
struct NameList {
    std::vector<std::string> names;
    std::size_t first = 0;  // before it, every entry is empty
    std::size_t live = 0;   // entries not empty
};

NameList& listed() {
    static NameList list;
    return list;
}

int guard_depth = 0;
std::array<struct sigaction, ending_signals.size()> previous{};
std::array<bool, ending_signals.size()> replaced{};

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals) sigaddset(&set, sig);
    return set;
}

// Runs `change` with the ending signals held back.
template <class Change>
void with_signals_blocked(Change change) {
    sigset_t set = ending_set();
    sigset_t old;
    ::sigprocmask(SIG_BLOCK, &set, &old);
    change();
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Removes the files, then lets the signal do what it would have done: the
// default action, taken once the handler returns (the signal is blocked
// while it runs and stays pending).
void on_ending_signal(int sig) {
    int saved_errno = errno;
    remove_temporary_files();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    errno = saved_errno;
}

}  // namespace

TemporaryCleanup::TemporaryCleanup() {
    if (guard_depth++ > 0) return;
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        replaced[i] = false;
        if (::sigaction(ending_signals[i], nullptr, &previous[i]) != 0) continue;
        // A host that handles or ignores the signal keeps it.
        if (previous[i].sa_handler != SIG_DFL || (previous[i].sa_flags & SA_SIGINFO)) continue;
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        action.sa_mask = ending_set();
        replaced[i] = ::sigaction(ending_signals[i], &action, nullptr) == 0;
    }
}

TemporaryCleanup::~TemporaryCleanup() {
    if (--guard_depth > 0) return;
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        if (replaced[i]) ::sigaction(ending_signals[i], &previous[i], nullptr);
}

void add_temporary_name(const std::string& path) {
    NameList& list = listed();
    with_signals_blocked([&] {
        list.names.push_back(path);
        ++list.live;
    });
}

void remove_temporary_name(const std::string& path) {
    NameList& list = listed();
    auto it = std::find(list.names.begin() + static_cast<std::ptrdiff_t>(list.first),
                        list.names.end(), path);
    if (it == list.names.end() || path.empty()) return;
    with_signals_blocked([&] {
        it->clear();
        if (--list.live == 0) {
            list.names.clear();
            list.first = 0;
        }
        while (list.first < list.names.size() && list.names[list.first].empty()) ++list.first;
    });
}

void remove_temporary_files() noexcept {
    for (const std::string& name : listed().names)
        if (!name.empty()) ::unlink(name.c_str());
}

}  // namespace qelm
