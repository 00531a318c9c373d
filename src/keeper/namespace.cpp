#include "keeper/namespace.hpp"

#include "keeper/confine.hpp"
#include "keeper/processes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace vesk_keeper {
namespace {

constexpr char ready = 'r', go = 'g';

bool write_to(const std::string& path, const char* text) {
    int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    auto length = static_cast<ssize_t>(std::strlen(text));
    bool written = write(file, text, length) == length;
    close(file);
    return written;
}

bool send_byte(int channel, char byte) {
    return send(channel, &byte, 1, MSG_NOSIGNAL) == 1;
}

bool receive(int channel, void* data, std::size_t size) {
    ssize_t count;
    while ((count = recv(channel, data, size, 0)) < 0 && errno == EINTR) {
    }
    return count == static_cast<ssize_t>(size);
}

// Ours to itself, and nothing more: without a privilege of ours, the groups can be mapped only once
// setgroups is refused.
bool map_ids(pid_t leader) {
    char users[48], groups[48];
    std::snprintf(users, sizeof users, "%u %u 1", geteuid(), geteuid());
    std::snprintf(groups, sizeof groups, "%u %u 1", getegid(), getegid());
    auto folder = "/proc/" + std::to_string(leader) + "/";
    return write_to(folder + "uid_map", users) && write_to(folder + "setgroups", "deny") &&
           write_to(folder + "gid_map", groups);
}

// The inner keeper's part: its maps written by the warden, then a /proc of its own. Gives 0 or the errno of
// the step that failed.
int set_up_inside(int channel, int warden) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd gone{warden, POLLIN, 0};
    if (poll(&gone, 1, 0) != 0)
        _exit(1);
    // For the warden to write our maps; as soon as it has, no longer.
    char byte = 0;
    if (prctl(PR_SET_DUMPABLE, 1) != 0 || !send_byte(channel, ready) || !receive(channel, &byte, 1) ||
        byte != go)
        _exit(1);
    if (!shut_out_tracers())
        return errno;
    // What we mount is seen by no one outside, and nothing mounted outside comes in.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return errno;
    return 0;
}

} // namespace

std::optional<Namespace> make_namespace() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    int warden = pidfd_open(getpid());
    // Like fork, but the child is the first process of the new namespaces.
    auto leader =
        warden < 0
            ? -1
            : static_cast<pid_t>(syscall(SYS_clone, CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | SIGCHLD,
                                         nullptr, nullptr, nullptr, nullptr));
    if (leader == 0) {
        close(ends[0]);
        int failed = set_up_inside(ends[1], warden);
        if (send(ends[1], &failed, sizeof failed, MSG_NOSIGNAL) != sizeof failed || failed != 0)
            _exit(1);
        close(warden);
        return Namespace{.inside = true, .leader = 0, .channel = ends[1]};
    }
    if (warden >= 0)
        close(warden);
    close(ends[1]);
    char byte = 0;
    int failed = -1;
    if (leader > 0 && receive(ends[0], &byte, 1) && byte == ready && map_ids(leader) &&
        send_byte(ends[0], go) && receive(ends[0], &failed, sizeof failed) && failed == 0)
        return Namespace{.inside = false, .leader = leader, .channel = ends[0]};
    if (leader > 0) {
        kill(leader, SIGKILL);
        while (waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(ends[0]);
    return std::nullopt;
}

} // namespace vesk_keeper
