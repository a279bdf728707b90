#include "common/sigchain.hpp"

#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/rows.hpp"

namespace qelm {
namespace {

// A test signal of its own, nobody else's business.
constexpr int test_signal = SIGUSR1;

SignalHandler in_force(int sig = test_signal) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

int flags_in_force(int sig = test_signal) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_flags;
}

void first(int) {}
void second(int) {}
void third(int) {}

// The disposition a host left, for the length of a test.
class HostDisposition {
public:
    HostDisposition(int sig, SignalHandler handler, int flags = 0) : sig_(sig) {
        struct sigaction host {};
        host.sa_handler = handler;
        host.sa_flags = flags;
        sigemptyset(&host.sa_mask);
        ::sigaction(sig, &host, &before_);
    }
    ~HostDisposition() { ::sigaction(sig_, &before_, nullptr); }

private:
    int sig_;
    struct sigaction before_ {};
};

TEST(SignalChain, TheLastPopPutsBackWhatWasThere) {
    HostDisposition host(test_signal, first);
    PushId a = push_signal(test_signal, {second});
    PushId b = push_signal(test_signal, {third, SA_RESTART});
    EXPECT_EQ(in_force(), third);
    EXPECT_EQ(flags_in_force() & SA_RESTART, SA_RESTART);
    pop_signal(test_signal, b);
    EXPECT_EQ(in_force(), second);
    EXPECT_EQ(flags_in_force() & SA_RESTART, 0);
    pop_signal(test_signal, a);
    EXPECT_EQ(in_force(), first);
}

// Two calls on two threads end in the other order: the later push stays in
// force until it goes, and then the host's comes back, not the earlier push.
TEST(SignalChain, PopsOutOfOrderKeepTheLatestInForce) {
    HostDisposition host(test_signal, first);
    PushId a = push_signal(test_signal, {second});
    PushId b = push_signal(test_signal, {third});
    pop_signal(test_signal, a);
    EXPECT_EQ(in_force(), third);
    pop_signal(test_signal, b);
    EXPECT_EQ(in_force(), first);
}

TEST(SignalChain, PushesAndPopsFromManyThreads) {
    HostDisposition host(test_signal, first);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                PushedSignal pushed(test_signal, {second});
                EXPECT_NE(in_force(), first);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(in_force(), first);
}

struct WhenRow {
    std::string name;
    int sig;
    SignalHandler host;
    int host_flags;
    PushWhen when;
    bool takes_effect;
};

class PushCondition : public ::testing::TestWithParam<WhenRow> {};

TEST_P(PushCondition, JudgedOnTheDispositionInForce) {
    const WhenRow& row = GetParam();
    HostDisposition host(row.sig, row.host, row.host_flags);
    {
        PushedSignal pushed(row.sig, {first}, row.when);
        EXPECT_EQ(pushed.took_effect(), row.takes_effect);
        EXPECT_EQ(in_force(row.sig), row.takes_effect ? first : row.host);
    }
    EXPECT_EQ(in_force(row.sig), row.host);
}

INSTANTIATE_TEST_SUITE_P(
    SignalChain, PushCondition,
    ::testing::Values(
        WhenRow{"always_over_ignored", test_signal, SIG_IGN, 0, PushWhen::always, true},
        WhenRow{"unless_ignored_over_default", test_signal, SIG_DFL, 0, PushWhen::unless_ignored,
                true},
        WhenRow{"unless_ignored_over_ignored", test_signal, SIG_IGN, 0, PushWhen::unless_ignored,
                false},
        WhenRow{"only_default_over_default", test_signal, SIG_DFL, 0, PushWhen::only_default,
                true},
        WhenRow{"only_default_over_a_host_handler", test_signal, second, 0,
                PushWhen::only_default, false},
        WhenRow{"only_default_over_ignored", test_signal, SIG_IGN, 0, PushWhen::only_default,
                false},
        WhenRow{"children_discarded_when_ignored", SIGCHLD, SIG_IGN, 0,
                PushWhen::children_discarded, true},
        WhenRow{"children_discarded_by_nocldwait", SIGCHLD, SIG_DFL, SA_NOCLDWAIT,
                PushWhen::children_discarded, true},
        WhenRow{"children_kept_by_default", SIGCHLD, SIG_DFL, 0, PushWhen::children_discarded,
                false}),
    support::row_name<WhenRow>);

// What a handler at the top does before raising the signal again.
TEST(SignalChain, AHandlerPassesOnToWhatIsBelowThenTakesItsPlaceBack) {
    HostDisposition host(test_signal, first);
    PushId below = push_signal(test_signal, {second});
    PushId top = push_signal(test_signal, {third});
    use_signal_below(test_signal);
    EXPECT_EQ(in_force(), second);
    use_signal_default(test_signal);
    EXPECT_EQ(in_force(), SIG_DFL);
    use_signal_top(test_signal);
    EXPECT_EQ(in_force(), third);
    pop_signal(test_signal, top);
    use_signal_below(test_signal);
    EXPECT_EQ(in_force(), first);
    pop_signal(test_signal, below);
}

// Two calls pushed the same handler: passing on skips the second copy, or
// the signal would come back to the handler for ever.
TEST(SignalChain, PassingOnSkipsTheSameHandlerPushedAgain) {
    HostDisposition host(test_signal, first);
    PushId one = push_signal(test_signal, {second});
    PushId again = push_signal(test_signal, {second});
    use_signal_below(test_signal);
    EXPECT_EQ(in_force(), first);
    pop_signal(test_signal, again);
    pop_signal(test_signal, one);
}

// A chain holds eight pushes: a ninth takes no effect and is stored nowhere.
// Past a chain's end lies the chain the pool gave the next signal pushed on,
// which keeps the disposition it restores.
TEST(SignalChain, APushOnAFullChainTakesNoEffect) {
    // Signals no other test pushes on: their chains are taken one after the other.
    const int full = SIGRTMIN + 4;
    const int next = SIGRTMIN + 5;
    HostDisposition full_host(full, first);
    HostDisposition next_host(next, first);
    std::vector<PushId> pushed{push_signal(full, {second})};
    PushId on_next = push_signal(next, {second});
    for (int i = 1; i < 8; ++i) pushed.push_back(push_signal(full, {second}));
    EXPECT_EQ(std::count(pushed.begin(), pushed.end(), PushId{0}), 0);
    EXPECT_EQ(push_signal(full, {third}), PushId{0});
    EXPECT_EQ(in_force(full), second);
    pop_signal(next, on_next);
    EXPECT_EQ(in_force(next), first);
    for (auto id = pushed.rbegin(); id != pushed.rend(); ++id) pop_signal(full, *id);
    EXPECT_EQ(in_force(full), first);
}

// Chains come from a pool of fixed size: once every signal has been pushed
// on, a push for a signal without a chain does not take effect (and changes
// nothing), while signals that have one go on as before. In a child process,
// so the pool of the tests' own process stays as it was.
TEST(SignalChain, PushesBeyondThePoolTakeNoEffect) {
    auto exhaust = [] {
        PushId kept = push_signal(test_signal, {first});
        struct Pushed {
            int sig;
            PushId id;
            SignalHandler before;
        };
        std::vector<Pushed> pushed;
        int first_refused = 0;
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig == SIGKILL || sig == SIGSTOP || sig == test_signal) continue;
            SignalHandler before = in_force(sig);
            PushId id = push_signal(sig, {before == SIG_IGN ? SIG_DFL : SIG_IGN});
            if (id != 0) pushed.push_back({sig, id, before});
            if (id == 0 && in_force(sig) != before) std::_Exit(3);
            if (id == 0 && first_refused == 0) first_refused = sig;
        }
        bool pool_ended = first_refused != 0 && push_signal(first_refused, {first}) == 0;
        PushId again = push_signal(test_signal, {second});
        bool chained = again != 0 && in_force() == second;
        pop_signal(test_signal, again);
        pop_signal(test_signal, kept);
        // Every push that took effect pops back to what was there.
        for (const Pushed& p : pushed) {
            pop_signal(p.sig, p.id);
            if (in_force(p.sig) != p.before) std::_Exit(4);
        }
        std::_Exit(pool_ended && chained && in_force() != first ? 0 : 1);
    };
    EXPECT_EXIT(exhaust(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qelm
