#include "keeper/confine.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk_keeper {
namespace {

// Processes of the user's that the desktop may still start when what we keep has taken its share.
constexpr rlim_t reserve = 256;

// The kernel's own sigaction: the C library's refuses the two signals that it keeps.
struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

// The two below the first that the C library gives to programs.
constexpr int library_signals[] = {32, 33};

void set_library_signals(void (*handler)(int)) {
    for (int signal : library_signals) {
        KernelAction action{handler, 0, nullptr, 0};
        syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
    }
}

rlim_t number_in(const char* path) {
    char text[32] = {};
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return RLIM_INFINITY;
    ssize_t count = read(file, text, sizeof text - 1);
    close(file);
    return count > 0 ? std::strtoull(text, nullptr, 10) : RLIM_INFINITY;
}

bool write_to(const char* path, const char* text) {
    int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    auto length = static_cast<ssize_t>(std::strlen(text));
    bool written = write(file, text, length) == length;
    close(file);
    return written;
}

} // namespace

void shut_out_tracers() {
    prctl(PR_SET_DUMPABLE, 0);
}

void ignore_library_signals() {
    set_library_signals(SIG_IGN);
}

void default_library_signals() {
    set_library_signals(SIG_DFL);
}

void leave_room_for_the_desktop() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0)
        return;
    // Without a limit of the user's own, the system's number of tasks and of process ids bound them all.
    rlim_t own = limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                 : std::min(number_in("/proc/sys/kernel/threads-max"),
                                                            number_in("/proc/sys/kernel/pid_max"));
    if (own == RLIM_INFINITY)
        return;
    // A limit too small for the reserve is shared half and half.
    rlim_t ours = own > 2 * reserve ? own - reserve : own / 2;
    limit.rlim_cur = ours;
    limit.rlim_max = std::min(limit.rlim_max, ours);
    setrlimit(RLIMIT_NPROC, &limit);
}

Namespace enter_namespace() {
    auto user = geteuid();
    auto group = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
        return Namespace::none;
    char users[48], groups[48];
    std::snprintf(users, sizeof users, "%u %u 1", user, user);
    std::snprintf(groups, sizeof groups, "%u %u 1", group, group);
    // Without a privilege of our own, the groups can be mapped only once setgroups is refused.
    bool mapped = write_to("/proc/self/uid_map", users) && write_to("/proc/self/setgroups", "deny") &&
                  write_to("/proc/self/gid_map", groups);
    return mapped ? Namespace::entered : Namespace::broken;
}

} // namespace vesk_keeper
