// The native qelm command: the same entry as the Python module's cli().
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/sigchain.hpp"
#include "common/terminal_text.hpp"
#include "cli/entry.hpp"

int main(int argc, char** argv) {
    // Like the Python interpreter: a closed pipe is an error on write, not a
    // signal that kills the process half-way through a bump.
    qelm::push_signal(SIGPIPE, {SIG_IGN});
    // Likewise a write past `ulimit -f` fails with "File too large" instead
    // of killing the process. Outside programs get both defaults back.
    qelm::push_signal(SIGXFSZ, {SIG_IGN});
    // Ctrl+C stops a bump at its next safe point (exit status 130).
    qelm::InterruptHandler interrupt_handler;
    try {
        std::vector<std::string> args(argv, argv + argc);
        int status = qelm::run_cli(args);
        qelm::flush_out();
        return status;
    } catch (const std::bad_alloc&) {
        qelm::err("Error: Cannot allocate memory\n");
        return 1;
    } catch (const std::exception& e) {
        qelm::err("internal error: " + qelm::terminal_text(e.what()) + "\n");
    } catch (...) {
        qelm::err("internal error\n");
    }
    return 70;  // EX_SOFTWARE: a fault inside qelm, not a failed command
}
