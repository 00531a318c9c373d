#include "keeper/confine.hpp"

#include "keeper/processes.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vesk_keeper {
namespace {

// Processes that the desktop may still start when what we keep has taken its share.
constexpr rlim_t reserve = 256;
constexpr int last_signal = 64;

// The kernel's own sigaction: the C library's refuses the two signals that it keeps.
struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

bool set_action(int signal, void (*handler)(int)) {
    KernelAction action{handler, 0, nullptr, 0};
    return syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask) == 0;
}

// A number, or none where the file holds none (as "max").
rlim_t number_in(const std::string& path) {
    auto text = read_whole(path);
    char* end = nullptr;
    auto number = std::strtoull(text.c_str(), &end, 10);
    return end != text.c_str() ? number : RLIM_INFINITY;
}

// The least pids.max of our control group and those above it, in whichever hierarchy has the controller.
rlim_t control_group_limit() {
    auto listed = read_whole("/proc/self/cgroup");
    rlim_t least = RLIM_INFINITY;
    for (std::size_t at = 0; at < listed.size();) {
        auto end = std::min(listed.find('\n', at), listed.size());
        auto line = listed.substr(at, end - at);
        at = end + 1;
        std::string root;
        if (line.starts_with("0::"))
            root = "/sys/fs/cgroup";
        else if (auto pids = line.find(":pids:"); pids != std::string::npos)
            root = "/sys/fs/cgroup/pids";
        else
            continue;
        auto path = line.substr(line.find(':', line.find(':') + 1) + 1);
        for (; !path.empty(); path.resize(path.rfind('/'))) {
            least = std::min(least, number_in(root + path + "/pids.max"));
            if (path == "/")
                break;
        }
    }
    return least;
}

} // namespace

bool shut_out_tracers() {
    return prctl(PR_SET_DUMPABLE, 0) == 0;
}

bool ignore_signals_but(int handled) {
    for (int signal = 1; signal <= last_signal; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP && signal != SIGCHLD && signal != handled &&
            !set_action(signal, SIG_IGN))
            return false;
    return true;
}

void default_all_signals() {
    for (int signal = 1; signal <= last_signal; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            set_action(signal, SIG_DFL);
}

bool leave_room_for_the_desktop() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0)
        return false;
    // Process numbers and tasks are the whole machine's; on a desktop, the user's control group holds every
    // process of the user's, so that its limit counts as the user's own does.
    rlim_t least = std::min({limit.rlim_cur, number_in("/proc/sys/kernel/pid_max"),
                             number_in("/proc/sys/kernel/threads-max"), control_group_limit()});
    if (least == RLIM_INFINITY)
        return true;
    // A limit too small for the reserve is shared half and half.
    rlim_t ours = least > 2 * reserve ? least - reserve : least / 2;
    limit.rlim_cur = ours;
    limit.rlim_max = std::min(limit.rlim_max, ours);
    return setrlimit(RLIMIT_NPROC, &limit) == 0;
}

} // namespace vesk_keeper
