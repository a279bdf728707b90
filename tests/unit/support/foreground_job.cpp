// Linked whole into every unit test program (an object library, not the
// support archive): before any test runs, the signals a terminal sends are
// at their default, as for a shell's foreground job. A suite started in the
// background or under nohup inherits SIGINT or SIGHUP ignored, and qelm
// rightly keeps an ignored signal ignored; the tests that raise them mean the
// foreground case (the ignored case is held by tests that ignore it themselves).
#include <signal.h>

#include <initializer_list>

namespace {

struct ForegroundJob {
    ForegroundJob() {
        for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
                ::signal(sig, SIG_DFL);
        }
    }
};

const ForegroundJob foreground_job;

}  // namespace
