// vesk-keeper: the keeper of one child (support/keeper.hpp). It is a program of its own, so that it carries
// none of the window's memory, threads or signal handlers, and can be told apart from the program.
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

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vesk_core;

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

// A /proc file whole, in as few reads as it takes: one that is read in pieces may shift between them.
std::string read_whole(const std::string& path) {
    std::string text;
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[64 * 1024];
    for (ssize_t count; (count = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, count);
    close(file);
    return text;
}

// The start time that tells a process from a later one with the same number; 0 once it has gone.
unsigned long long started_at(pid_t pid) {
    auto stat = read_whole("/proc/" + std::to_string(pid) + "/stat");
    // The name, in parentheses, may hold anything; the fields after it are plain. The start time is the 22nd.
    auto after_name = stat.rfind(')');
    if (after_name == std::string::npos)
        return 0;
    const char* field = stat.c_str() + after_name + 1;
    for (int skipped = 0; skipped < 20 && field; ++skipped)
        field = std::strchr(field + 1, ' ');
    return field ? std::strtoull(field, nullptr, 10) : 0;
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
                if (auto started = started_at(static_cast<pid_t>(pid))) {
                    found.push_back({static_cast<pid_t>(pid), started});
                    parents.emplace_back(static_cast<pid_t>(pid), depth + 1);
                }
            }
        }
    }
    return {found.rbegin(), found.rend()};
}

enum class Sent { yes, gone, refused };

// Through a pidfd, once it is sure of the process: a number read a moment ago may belong to another by now.
Sent send(const Process& process, int signal) {
    int handle = pidfd_open(process.pid);
    if (handle < 0)
        return Sent::gone;
    Sent sent = Sent::gone;
    if (started_at(process.pid) == process.started) {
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

    // Waits for a signal that we act on, or the given time, and takes it off the queue.
    int next_signal(int timeout_ms, int also = -1) const {
        pollfd ready[] = {{signals_, POLLIN, 0}, {also, POLLIN, 0}};
        if (poll(ready, also < 0 ? 1 : 2, timeout_ms) <= 0)
            return 0;
        if (ready[1].revents != 0)
            return -1;
        signalfd_siginfo info{};
        return read(signals_, &info, sizeof info) == sizeof info ? static_cast<int>(info.ssi_signo) : 0;
    }

    // Everything below ends: politely first, each process once, on every pass of the grace so that the
    // ones that started meanwhile or were missed get their chance too; then for certain. What may not be
    // ended is given up on after the last try, and named.
    void end_all(Program& program) {
        std::set<Process> told;
        for (long until = now_ms() + keeper::grace.count(); reap(program) && now_ms() < until;) {
            for (const auto& process : below(getpid()))
                if (!told.contains(process) && send(process, SIGTERM) != Sent::gone)
                    told.insert(process);
            next_signal(pause_ms);
        }
        for (long until = now_ms() + keeper::last_try.count(); reap(program) && now_ms() < until;) {
            for (const auto& process : below(getpid()))
                send(process, SIGKILL);
            next_signal(pause_ms);
        }
        std::size_t named = 0;
        for (const auto& process : below(getpid()))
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    // Each is acted on through the signal descriptor, or not at all: what the program does to its own
    // group or to us ends nothing but by our own hand.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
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
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    Keeper keeper(report, signals);
    Program program{.pid = start(argv + 2)};
    if (program.pid < 0) {
        keeper.say("failed " + std::to_string(errno));
        return 127;
    }
    keeper.say("started");
    // The program's pipes must end with it and its own.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        null >= 0 ? dup2(null, stream) : close(stream);

    for (int signal = 0; !program.ended && signal != SIGTERM && signal != -1;) {
        signal = keeper.next_signal(-1, parent_ended);
        reap(program);
    }
    keeper.end_all(program);
    if (!program.ended)
        return 1;
    exit_as(program.status);
}
