// vesk-keeper: the keeper of one child (support/keeper.hpp). It is a program of its own, so that it carries
// none of the window's memory, threads or signal handlers, and can be told apart from the program.
#include "keeper/confine.hpp"
#include "support/keeper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vesk_core;
using namespace vesk_keeper;

constexpr int pause_ms = 20;
// Those below the deepest come back to the keeper as their parents end, and are found on a later pass.
constexpr int deepest = 32;
constexpr std::size_t most_named = 20;

long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Our number in /proc, which counts in the system's PID namespace, not in the one that we may lead.
pid_t own_number() {
    char link[32] = {};
    return readlink("/proc/self", link, sizeof link - 1) > 0 ? static_cast<pid_t>(std::atol(link)) : getpid();
}

// A /proc file whole, in as few reads as it takes: one that is read in pieces may shift between them.
std::string read_whole(const std::string& path, int folder = AT_FDCWD) {
    std::string text;
    int file = openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[64 * 1024];
    for (ssize_t count; (count = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, count);
    close(file);
    return text;
}

// The start time that tells a process from a later one with the same number; 0 once it has gone.
unsigned long long started_at(int folder) {
    auto stat = read_whole("stat", folder);
    // The name, in parentheses, may hold anything; the fields after it are plain. The start time is the 22nd.
    auto after_name = stat.rfind(')');
    if (after_name == std::string::npos)
        return 0;
    const char* field = stat.c_str() + after_name + 1;
    for (int skipped = 0; skipped < 20 && field; ++skipped)
        field = std::strchr(field + 1, ' ');
    return field ? std::strtoull(field, nullptr, 10) : 0;
}

unsigned long long started_of(pid_t pid) {
    int folder = open(("/proc/" + std::to_string(pid)).c_str(), O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    auto started = started_at(folder);
    close(folder);
    return started;
}

std::string command_of(pid_t pid) {
    auto words = read_whole("/proc/" + std::to_string(pid) + "/cmdline");
    while (!words.empty() && words.back() == '\0')
        words.pop_back();
    for (auto& byte : words)
        if (byte == '\0' || byte == '\n')
            byte = ' ';
    if (words.empty()) {
        words = read_whole("/proc/" + std::to_string(pid) + "/comm");
        if (!words.empty() && words.back() == '\n')
            words.pop_back();
    }
    return words;
}

struct Process {
    pid_t pid;
    unsigned long long started;

    auto operator<=>(const Process&) const = default;
};

// Every process below this one, each list read whole. A child belongs to the thread that started it, so
// each thread's list is read. The deepest come first, so that few are handed back to us mid-pass.
std::vector<Process> below(pid_t top) {
    std::vector<Process> found;
    std::vector<std::pair<pid_t, int>> parents{{top, 0}};
    for (std::size_t next = 0; next < parents.size(); ++next) {
        auto [parent, depth] = parents[next];
        if (depth >= deepest)
            continue;
        auto tasks = "/proc/" + std::to_string(parent) + "/task/";
        std::vector<std::string> names;
        if (auto* folder = opendir(tasks.c_str())) {
            while (auto* entry = readdir(folder))
                if (entry->d_name[0] != '.')
                    names.emplace_back(entry->d_name);
            closedir(folder);
        }
        for (const auto& name : names) {
            auto listed = read_whole(tasks + name + "/children");
            for (const char* at = listed.c_str(); *at;) {
                char* end = nullptr;
                long pid = std::strtol(at, &end, 10);
                if (end == at)
                    break;
                at = end;
                if (auto started = started_of(static_cast<pid_t>(pid))) {
                    found.push_back({static_cast<pid_t>(pid), started});
                    parents.emplace_back(static_cast<pid_t>(pid), depth + 1);
                }
            }
        }
    }
    return {found.rbegin(), found.rend()};
}

enum class Sent { yes, gone, refused };

// Through its folder in /proc, once it is sure of the process: a number read a moment ago may belong to
// another by now. The folder serves as a pidfd, and names the process in whichever namespace it is.
Sent send(const Process& process, int signal) {
    int handle = open(("/proc/" + std::to_string(process.pid)).c_str(), O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return Sent::gone;
    Sent sent = Sent::gone;
    if (started_at(handle) == process.started) {
        sent = syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0 ? Sent::yes
               : errno == EPERM                                                ? Sent::refused
                                                                               : Sent::gone;
        // A stopped one would hold its SIGTERM until it went on.
        if (sent == Sent::yes && signal == SIGTERM)
            syscall(SYS_pidfd_send_signal, handle, SIGCONT, nullptr, 0);
    }
    close(handle);
    return sent;
}

struct Program {
    pid_t pid = 0;
    int status = 0;
    bool ended = false;
};

// Reaps every child that has ended, the program and the orphans handed to us alike. Gives whether any child
// is left.
bool reap(Program& program) {
    while (true) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == program.pid) {
            program.status = status;
            program.ended = true;
        } else if (pid == 0) {
            return true;
        } else if (pid < 0 && errno != EINTR) {
            return false; // no child at all
        }
    }
}

class Keeper {
public:
    Keeper(int report, int signals) : report_(report), signals_(signals) {}

    void say(const std::string& line) const {
        auto text = line + '\n';
        for (std::size_t written = 0; written < text.size();) {
            auto count = write(report_, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            written += count;
        }
    }

    // Waits for a signal that we act on, or the given time, and takes it off the queue. Gives -1 when the
    // other descriptor became readable first. The sender's process id is 0 for one outside our namespace.
    int next_signal(int timeout_ms, int also = -1, pid_t* sender = nullptr) const {
        pollfd ready[] = {{signals_, POLLIN, 0}, {also, POLLIN, 0}};
        if (poll(ready, also < 0 ? 1 : 2, timeout_ms) <= 0)
            return 0;
        if (ready[1].revents != 0)
            return -1;
        signalfd_siginfo info{};
        if (read(signals_, &info, sizeof info) != sizeof info)
            return 0;
        if (sender)
            *sender = static_cast<pid_t>(info.ssi_pid);
        return static_cast<int>(info.ssi_signo);
    }

    // Everything below ends: politely first, each process once, on every pass of the grace so that the
    // ones that started meanwhile or were missed get their chance too; then for certain. What may not be
    // ended is given up on after the last try, and named.
    void end_all(Program& program) const {
        auto self = own_number();
        std::set<Process> told;
        for (long until = now_ms() + keeper::grace.count(); reap(program) && now_ms() < until;) {
            for (const auto& process : below(self))
                if (!told.contains(process) && send(process, SIGTERM) != Sent::gone)
                    told.insert(process);
            next_signal(pause_ms);
        }
        for (long until = now_ms() + keeper::last_try.count(); reap(program) && now_ms() < until;) {
            for (const auto& process : below(self))
                send(process, SIGKILL);
            next_signal(pause_ms);
        }
        std::size_t named = 0;
        for (const auto& process : below(self))
            if (named++ < most_named)
                say("left " + std::to_string(process.pid) + " " + command_of(process.pid));
    }

private:
    int report_;
    int signals_;
};

// Ends as the program did, so that whoever waits for us learns how it ended.
[[noreturn]] void exit_as(int status) {
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        rlimit no_core{};
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(signal, SIG_DFL);
        sigset_t just_it;
        sigemptyset(&just_it);
        sigaddset(&just_it, signal);
        sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
        kill(getpid(), signal);
        _exit(128 + signal);
    }
    _exit(WEXITSTATUS(status));
}

// The wait status of a program that could not be started.
constexpr int not_started = 127 << 8;

// The program: in a session and group of its own, with a fresh signal state, and dying with us. Gives its
// process id, or -1 with errno set when it could not be started.
pid_t start(char** argv) {
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0)
        return -1;
    pid_t keeper = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != keeper)
            _exit(1);
        for (int signal = 1; signal < NSIG; ++signal)
            std::signal(signal, SIG_DFL);
        default_library_signals();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(argv[0], argv);
        int error = errno;
        (void)!write(started[1], &error, sizeof error);
        _exit(127);
    }
    int error = errno;
    close(started[1]);
    if (pid > 0) {
        // Nothing comes through once the program is exec'd, and its exec error otherwise.
        ssize_t count;
        while ((count = read(started[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (count == sizeof error) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
    }
    close(started[0]);
    errno = error;
    return pid;
}

// The program's pipes must end with it and its own.
void let_go_of_the_streams() {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        null >= 0 ? dup2(null, stream) : close(stream);
    if (null > STDERR_FILENO)
        close(null);
}

enum class Role {
    alone,  // a child subreaper, which any process of the user may signal
    leader, // the first process of a namespace of its own, below the warden
};

// Keeps the program until it ends, or we are told to end, or `ended` becomes readable, then ends all that it
// started. Gives the program's wait status, or none when even it could not be ended.
std::optional<int> keep(const Keeper& keeper, char** argv, int ended, Role role) {
    Program program{.pid = start(argv)};
    if (program.pid < 0) {
        keeper.say("failed " + std::to_string(errno));
        return not_started;
    }
    keeper.say("started");
    let_go_of_the_streams();

    for (int signal = 0; !program.ended && signal != SIGTERM && signal != -1;) {
        pid_t sender = 0;
        signal = keeper.next_signal(-1, ended, &sender);
        // In the namespace only the warden, outside it, has us end: what we keep may end only itself.
        if (signal == SIGTERM && role == Role::leader && sender != 0)
            signal = 0;
        reap(program);
    }
    keeper.end_all(program);
    if (!program.ended)
        return std::nullopt;
    return program.status;
}

// The warden of a namespace: its first process is the keeper, of which the kernel ends everything in the
// namespace when it ends, however it ends, and which nothing in it may stop or kill. The warden passes on
// what it is told, makes sure of the end, and ends as the program did.
[[noreturn]] void ward(const Keeper& keeper, char** argv, int parent_ended) {
    int told[2];
    int warden = pidfd_open(getpid());
    pid_t leader = warden >= 0 && pipe2(told, O_CLOEXEC) == 0 ? fork() : -1;
    if (leader < 0) {
        keeper.say("failed " + std::to_string(errno));
        _exit(127);
    }
    if (leader == 0) {
        close(told[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pollfd gone{warden, POLLIN, 0};
        if (poll(&gone, 1, 0) != 0)
            _exit(1);
        // Its own end and the kernel's are the end of everything: only the program's status is worth telling.
        if (auto status = keep(keeper, argv, -1, Role::leader))
            (void)!write(told[1], &*status, sizeof *status);
        _exit(0);
    }
    close(told[1]);
    let_go_of_the_streams();
    constexpr long waiting = -1, killed = -2;
    long deadline = waiting;
    for (int status = 0; waitpid(leader, &status, WNOHANG) != leader;) {
        int wait_ms = deadline < 0 ? -1 : static_cast<int>(std::max(0L, deadline - now_ms()));
        int signal = keeper.next_signal(wait_ms, deadline == waiting ? parent_ended : -1);
        if ((signal == SIGTERM || signal == -1) && deadline == waiting) {
            kill(leader, SIGTERM);
            kill(leader, SIGCONT);
            deadline = now_ms() + (keeper::grace + keeper::last_try).count();
        } else if (deadline >= 0 && now_ms() >= deadline) {
            kill(leader, SIGKILL);
            deadline = killed;
        }
    }
    keeper.say("ended");
    int status = 0;
    if (read(told[0], &status, sizeof status) != sizeof status)
        _exit(1);
    exit_as(status);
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
    Keeper keeper(report, signals);
    if (space == Namespace::broken) {
        keeper.say("failed " + std::to_string(errno));
        return 127;
    }
    if (space == Namespace::entered)
        ward(keeper, argv + 2, parent_ended);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto status = keep(keeper, argv + 2, parent_ended, Role::alone);
    keeper.say("ended");
    if (!status)
        return 1;
    exit_as(*status);
}
