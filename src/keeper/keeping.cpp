#include "keeper/keeping.hpp"

#include "keeper/confine.hpp"
#include "keeper/processes.hpp"
#include "support/keeper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <set>

namespace vesk_keeper {
namespace {

using namespace vesk_core;

constexpr int pause_ms = 20;
constexpr std::size_t most_named = 20;

// The wait status of a program that could not be started.
constexpr int not_started = 127 << 8;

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

// Everything below ends: politely first, each process once, on every pass of the grace so that the ones
// that started meanwhile or were missed get their chance too; then for certain. What may not be ended is
// given up on after the last try, and named.
void end_all(const Report& report, const Signals& signals, Program& program) {
    auto self = own_number();
    std::set<Process> told;
    for (long until = now_ms() + keeper::grace.count(); reap(program) && now_ms() < until;) {
        for (const auto& process : processes_below(self))
            if (!told.contains(process) && send_signal(process, SIGTERM) != Sent::gone)
                told.insert(process);
        signals.next(pause_ms);
    }
    for (long until = now_ms() + keeper::last_try.count(); reap(program) && now_ms() < until;) {
        for (const auto& process : processes_below(self))
            send_signal(process, SIGKILL);
        signals.next(pause_ms);
    }
    std::size_t named = 0;
    for (const auto& process : processes_below(self))
        if (named++ < most_named)
            report.say("left " + std::to_string(process.pid) + " " + command_of(process.pid));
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

} // namespace

void Report::say(const std::string& line) const {
    auto text = line + '\n';
    for (std::size_t written = 0; written < text.size();) {
        auto count = write(channel_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += count;
    }
}

Signals::Taken Signals::next(int timeout_ms, int other) const {
    pollfd ready[] = {{descriptor_, POLLIN, 0}, {other, POLLIN, 0}};
    if (poll(ready, other < 0 ? 1 : 2, timeout_ms) <= 0)
        return {};
    if (ready[1].revents != 0)
        return {.other = true};
    signalfd_siginfo info{};
    if (read(descriptor_, &info, sizeof info) != sizeof info)
        return {};
    return {.signal = static_cast<int>(info.ssi_signo), .sender = static_cast<pid_t>(info.ssi_pid)};
}

std::optional<int> keep(const Report& report, const Signals& signals, char** argv, int ended, Role role) {
    Program program{.pid = start(argv)};
    if (program.pid < 0) {
        report.say("failed " + std::to_string(errno));
        return not_started;
    }
    report.say("started");
    let_go_of_the_streams();

    for (bool told_to_end = false; !program.ended && !told_to_end;) {
        auto taken = signals.next(-1, ended);
        // In the namespace only the warden, outside it, has us end: what we keep may end only itself.
        told_to_end = taken.other || (taken.signal == SIGTERM && (role == Role::alone || taken.sender == 0));
        reap(program);
    }
    end_all(report, signals, program);
    if (!program.ended)
        return std::nullopt;
    return program.status;
}

void let_go_of_the_streams() {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        null >= 0 ? dup2(null, stream) : close(stream);
    if (null > STDERR_FILENO)
        close(null);
}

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

long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace vesk_keeper
