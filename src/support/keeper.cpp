#include "support/keeper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

// All of this runs between fork and exec of a process with threads: only calls that are safe in a signal
// handler, no allocation, no locks, nothing of the C++ library.
namespace vesk_core {
namespace {

constexpr long grace_ms = 2000;
constexpr long pause_ms = 20;
// Deeper ones come back to the keeper as their parents end, and are found on a later round.
constexpr int deepest = 32;

long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// A path of a few parts, on the stack.
class Path {
public:
    Path& operator<<(const char* text) {
        while (*text && size_ + 1 < sizeof text_)
            text_[size_++] = *text++;
        text_[size_] = '\0';
        return *this;
    }

    Path& operator<<(long number) {
        char digits[24];
        int count = 0;
        do
            digits[count++] = static_cast<char>('0' + number % 10);
        while ((number /= 10) > 0);
        while (count > 0 && size_ + 1 < sizeof text_)
            text_[size_++] = digits[--count];
        text_[size_] = '\0';
        return *this;
    }

    const char* c_str() const { return text_; }

private:
    char text_[96] = {};
    unsigned size_ = 0;
};

void signal_below(pid_t pid, int signal, int depth);

// A "children" file lists process ids with a space after each. Those below each are signalled before it,
// so that none is handed back to us in the middle of the walk.
void signal_listed(int children, int signal, int depth) {
    char bytes[256];
    long pid = 0;
    for (ssize_t count; (count = read(children, bytes, sizeof bytes)) > 0;)
        for (ssize_t at = 0; at < count; ++at) {
            if (bytes[at] >= '0' && bytes[at] <= '9') {
                pid = pid * 10 + (bytes[at] - '0');
            } else if (pid > 0) {
                signal_below(static_cast<pid_t>(pid), signal, depth);
                kill(static_cast<pid_t>(pid), signal);
                pid = 0;
            }
        }
}

// Signals every process below this one. A child belongs to the thread that started it, so each thread's
// list is read.
void signal_below(pid_t pid, int signal, int depth) {
    if (depth > deepest)
        return;
    int threads = open((Path() << "/proc/" << pid << "/task").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (threads < 0)
        return;
    alignas(dirent64) char entries[1024];
    for (ssize_t count; (count = getdents64(threads, entries, sizeof entries)) > 0;)
        for (ssize_t at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] == '.')
                continue;
            int children =
                openat(threads, (Path() << entry->d_name << "/children").c_str(), O_RDONLY | O_CLOEXEC);
            if (children >= 0) {
                signal_listed(children, signal, depth + 1);
                close(children);
            }
        }
    close(threads);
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

void pause_for_a_child(long ms) {
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, SIGCHLD);
    timespec pause{.tv_sec = ms / 1000, .tv_nsec = (ms % 1000) * 1'000'000};
    sigtimedwait(&ended, nullptr, &pause);
}

// Everything below ends: politely first, then for certain. A process can only leave by ending, and one that
// starts another meanwhile is caught on a later round.
void end_all(Program& program) {
    signal_below(getpid(), SIGTERM, 0);
    for (long deadline = now_ms() + grace_ms; reap(program) && now_ms() < deadline;)
        pause_for_a_child(pause_ms);
    while (reap(program)) {
        signal_below(getpid(), SIGKILL, 0);
        pause_for_a_child(pause_ms);
    }
}

// Ends as the program did, so that whoever waits for us learns how it ended.
[[noreturn]] void exit_as(int status) {
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        rlimit no_core{};
        setrlimit(RLIMIT_CORE, &no_core);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigaction(signal, &plain, nullptr);
        sigset_t just_it;
        sigemptyset(&just_it);
        sigaddset(&just_it, signal);
        sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
        kill(getpid(), signal);
        _exit(128 + signal);
    }
    _exit(WEXITSTATUS(status));
}

[[noreturn]] void keep(Program program, const sigset_t& awaited) {
    // The program's pipes must end with it, and GLib waits for the end of its report pipe until the exec.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        null >= 0 ? dup2(null, stream) : close(stream);
    close_range(3, ~0U, 0);

    for (bool told_to_end = false; !program.ended && !told_to_end;) {
        told_to_end = sigwaitinfo(&awaited, nullptr) == SIGTERM;
        reap(program);
    }
    end_all(program);
    exit_as(program.status);
}

} // namespace

void start_keeper(pid_t parent) {
    // Blocked from here on, so that neither is missed before the keeper waits for it.
    sigset_t awaited, before;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGTERM);
    sigaddset(&awaited, SIGCHLD);
    sigprocmask(SIG_BLOCK, &awaited, &before);
    // An ignored SIGCHLD would reap the program before we learn how it ended.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &plain, nullptr);

    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    pid_t keeper = getpid();
    // Not fork(): its handlers may want locks that threads which do not exist here were holding.
    pid_t program = _Fork();
    if (program < 0)
        _exit(127);
    if (program > 0)
        keep({.pid = program}, awaited);

    sigprocmask(SIG_SETMASK, &before, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != keeper)
        _exit(1);
}

} // namespace vesk_core
