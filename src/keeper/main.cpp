// vesk-keeper: the keeper of one child (support/keeper.hpp). It is a program of its own, so that it carries
// none of the window's memory, threads or signal handlers, and can be told apart from the program.
#include "keeper/confine.hpp"
#include "keeper/keeping.hpp"
#include "keeper/warden.hpp"
#include "support/keeper.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using namespace vesk_core;
using namespace vesk_keeper;

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    // Run from a descriptor, we would be named for its number.
    prctl(PR_SET_NAME, keeper::program_name);
    // Nothing of our starter's but the report, least of all the file that we were run from.
    syscall(SYS_close_range, keeper::report_descriptor + 1, ~0U, 0);
    // Each is acted on through the signal descriptor, or not at all: what the program does to its own
    // group or to us ends nothing but by our own hand.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    ignore_library_signals();
    sigset_t acted_on;
    sigemptyset(&acted_on);
    sigaddset(&acted_on, SIGTERM);
    sigaddset(&acted_on, SIGCHLD);
    int signals = signalfd(-1, &acted_on, SFD_CLOEXEC);
    int report = keeper::report_descriptor;
    fcntl(report, F_SETFD, FD_CLOEXEC);

    // Watching the process, not the thread that started us, which may end long before it.
    auto parent = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
    int parent_ended = pidfd_open(parent);
    if (signals < 0 || parent_ended < 0 || getppid() != parent)
        return 1;

    leave_room_for_the_desktop();
    auto space = enter_namespace();
    // Only now: a process that may not be traced may not write its own maps either.
    shut_out_tracers();
    Report said(report);
    Signals taken(signals);
    if (space == Namespace::broken) {
        said.say("failed " + std::to_string(errno));
        return 127;
    }
    if (space == Namespace::entered)
        ward(said, taken, argv + 2, parent_ended);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto status = keep(said, taken, argv + 2, parent_ended, Role::alone);
    said.say("ended");
    if (!status)
        return 1;
    exit_as(*status);
}
