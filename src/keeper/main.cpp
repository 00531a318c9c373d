// vesk-keeper: the keeper of one child (support/keeper.hpp). It is a program of its own, so that it carries
// none of the window's memory, threads or signal handlers, and can be told apart from the program.
#include "keeper/confine.hpp"
#include "keeper/keeping.hpp"
#include "keeper/namespace.hpp"
#include "keeper/processes.hpp"
#include "keeper/warden.hpp"
#include "support/keeper.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

using namespace vesk_core;
using namespace vesk_keeper;

// Says why the keeper cannot keep the program, and gives up.
[[noreturn]] void fail(const Report& report) {
    report.say("failed " + std::to_string(errno));
    _exit(127);
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    // Run from a descriptor, we would be named for its number.
    prctl(PR_SET_NAME, keeper::program_name);
    // Nothing of our starter's but the report, least of all the file that we were run from.
    syscall(SYS_close_range, keeper::report_descriptor + 1, ~0U, 0);
    int channel = keeper::report_descriptor;
    fcntl(channel, F_SETFD, FD_CLOEXEC);
    Report report(channel);
    // Watching the process, not the thread that started us, which may end long before it.
    auto parent = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
    int parent_ended = pidfd_open(parent);
    if (parent_ended < 0 || getppid() != parent)
        return 1;

    // What the program does to its own group or to us ends nothing but by our own hand: SIGTERM is
    // its starter's word to end, the rest is ignored, and SIGCHLD is taken with SIGTERM through a descriptor.
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGTERM);
    sigaddset(&taken, SIGCHLD);
    int signals = signalfd(-1, &taken, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0 || sigprocmask(SIG_BLOCK, &taken, nullptr) != 0 || !ignore_signals_but(SIGTERM) ||
        !shut_out_tracers() || !leave_room_for_the_desktop())
        fail(report);

    Orders orders{.channel = channel, .starter_ended = parent_ended, .signals = signals};
    if (auto inner = make_namespace()) {
        if (!inner->inside)
            ward(report, orders, *inner);
        // Only the warden has us end, on our channel: a SIGTERM from inside is dropped as it is sent.
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        if (!ignore_signals_but(0) || sigprocmask(SIG_UNBLOCK, &term, nullptr) != 0)
            fail(report);
        auto status = keep(report, {.channel = inner->channel, .starter_ended = -1, .signals = signals},
                           argv + 2, Role::leader);
        if (status)
            (void)!send(inner->channel, &*status, sizeof *status, MSG_NOSIGNAL);
        _exit(0);
    }

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto status = keep(report, orders, argv + 2, Role::alone);
    report.say("ended");
    if (!status)
        return 1;
    exit_as(*status);
}
