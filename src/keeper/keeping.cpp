#include "keeper/keeping.hpp"

#include "keeper/confine.hpp"
#include "keeper/processes.hpp"
#include "support/keeper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <set>

namespace vesk_keeper {
namespace {

using namespace vesk_core;

constexpr int pause_ms = 20;
constexpr std::size_t most_named = 20;
constexpr long before_the_warden_ms = 250;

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

void pause_for(int signals, int ms) {
    pollfd ready{signals, POLLIN, 0};
    poll(&ready, 1, ms);
    drain_signals(signals);
}

// Until when everything is told to end, and until when it is killed.
struct Ending {
    long terminate_until;
    long kill_until;
};

// Everything below ends: politely first, each process once, on every pass until the end of the grace so
// that the ones that started meanwhile or were missed get their chance too; then for certain. Gives what
// may not be ended, which is given up on after the last try.
std::vector<Process> end_all(const Orders& orders, Program& program, Ending ending) {
    auto self = own_number();
    std::set<Process> told;
    while (reap(program) && now_ms() < ending.terminate_until) {
        for (const auto& process : processes_below(self))
            if (!told.contains(process) && send_signal(process, SIGTERM) != Sent::gone)
                told.insert(process);
        pause_for(orders.signals, pause_ms);
    }
    while (reap(program) && now_ms() < ending.kill_until) {
        for (const auto& process : processes_below(self))
            send_signal(process, SIGKILL);
        pause_for(orders.signals, pause_ms);
    }
    return processes_below(self);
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
        default_all_signals();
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
        auto count = send(channel_, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += count;
    }
}

char next_order(int channel) {
    char order = 0;
    auto count = recv(channel, &order, 1, MSG_DONTWAIT);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
        return 'e';
    return count == 1 ? order : 0;
}

bool drain_signals(int signals) {
    bool terminate = false;
    signalfd_siginfo info{};
    while (read(signals, &info, sizeof info) == sizeof info)
        terminate = terminate || info.ssi_signo == SIGTERM;
    return terminate;
}

std::optional<int> keep(const Report& report, const Orders& orders, char** argv, Role role) {
    Program program{.pid = start(argv)};
    if (program.pid < 0) {
        report.say("failed " + std::to_string(errno));
        return not_started;
    }
    // In a namespace, all that it keeps ends with it, however it ends.
    report.say(role == Role::leader ? "started contained" : "started");
    let_go_of_the_streams();

    // Once the program was asked to end by itself: until when it may take.
    std::optional<long> parting_until;
    bool end_now = false;
    while (!program.ended && !end_now) {
        pollfd ready[] = {
            {orders.signals, POLLIN, 0}, {orders.channel, POLLIN, 0}, {orders.starter_ended, POLLIN, 0}};
        int wait_ms = parting_until ? static_cast<int>(std::max(0L, *parting_until - now_ms())) : -1;
        poll(ready, orders.starter_ended < 0 ? 2 : 3, wait_ms);
        end_now = drain_signals(orders.signals) || (orders.starter_ended >= 0 && ready[2].revents != 0);
        if (ready[1].revents != 0) {
            auto order = next_order(orders.channel);
            end_now = end_now || order == 'e';
            if (order == 'p' && !parting_until)
                parting_until = now_ms() + keeper::grace.count();
        }
        reap(program);
        if (parting_until && now_ms() >= *parting_until)
            end_now = true;
    }
    // What is left when the program has ended by itself has what remains of the grace, and a program that
    // outlasts its own has a last try to end cleanly.
    long now = now_ms();
    long terminate_until = program.ended && parting_until ? *parting_until
                           : parting_until                ? now + keeper::last_try.count()
                                                          : now + keeper::grace.count();
    // The warden kills us at the end of our last try, counted from when it passed on the order that we heard
    // a moment later: in a namespace, where what is left dies with us anyway, we give up a little before, so
    // that how the program ended reaches it first.
    long last_try = keeper::last_try.count() - (role == Role::leader ? before_the_warden_ms : 0);
    auto left = end_all(orders, program, {terminate_until, terminate_until + last_try});
    // The kernel ends all that is left in a namespace as its first process ends.
    if (role == Role::alone)
        for (std::size_t named = 0; named < std::min(left.size(), most_named); ++named)
            report.say("left " + std::to_string(left[named].pid) + " " + command_of(left[named].pid));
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
