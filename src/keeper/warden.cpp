#include "keeper/warden.hpp"

#include "support/keeper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

namespace vesk_keeper {
namespace {

using namespace vesk_core;

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

void ward(const Report& report, const Signals& signals, char** argv, int parent_ended) {
    int told[2];
    int warden = pidfd_open(getpid());
    pid_t leader = warden >= 0 && pipe2(told, O_CLOEXEC) == 0 ? fork() : -1;
    if (leader < 0) {
        report.say("failed " + std::to_string(errno));
        _exit(127);
    }
    if (leader == 0) {
        close(told[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pollfd gone{warden, POLLIN, 0};
        if (poll(&gone, 1, 0) != 0)
            _exit(1);
        // Its own end and the kernel's are the end of everything: only the program's status is worth telling.
        if (auto status = keep(report, signals, argv, -1, Role::leader))
            (void)!write(told[1], &*status, sizeof *status);
        _exit(0);
    }
    close(told[1]);
    let_go_of_the_streams();
    // Once the leader is told to end: when it is killed, unless it has ended by then.
    std::optional<long> kill_at;
    bool killed = false;
    for (int status = 0; waitpid(leader, &status, WNOHANG) != leader;) {
        int wait_ms = !kill_at || killed ? -1 : static_cast<int>(std::max(0L, *kill_at - now_ms()));
        auto taken = signals.next(wait_ms, kill_at ? -1 : parent_ended);
        if ((taken.signal == SIGTERM || taken.other) && !kill_at) {
            kill(leader, SIGTERM);
            kill(leader, SIGCONT);
            kill_at = now_ms() + (keeper::grace + keeper::last_try).count();
        } else if (kill_at && !killed && now_ms() >= *kill_at) {
            kill(leader, SIGKILL);
            killed = true;
        }
    }
    report.say("ended");
    int status = 0;
    if (read(told[0], &status, sizeof status) != sizeof status)
        _exit(1);
    exit_as(status);
}

} // namespace vesk_keeper
