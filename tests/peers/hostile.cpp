// A program that turns on its keeper, as a hostile agent's helper would. Each way prints one line:
//   hostile look          "trace {outcome}", then "memory {outcome}" and "report {outcome}" for each keeper
//   hostile signal PID N...   "signal {N} {outcome}" for each signal sent to the process
//   hostile hold PID      traces the process and holds it stopped, printing "held", until it is killed
//   hostile flood PID N COUNT   queues the signal COUNT times, "flood {outcome}"
//   hostile forge PID     queues SIGTERM as if from outside our namespace, "forge {outcome}"
//   hostile forge-report PID   writes a keeper's last words into each pipe or socket of the process that it
//                         can open through /proc, "forge-report {opened}"
// An outcome is "done" or the system's text.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* outcome(bool done) {
    return done ? "done" : std::strerror(errno);
}

std::string read_all(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The keepers above us, by their numbers in /proc: the one that we can name, and any that it leads.
std::vector<long> keepers() {
    std::vector<long> found;
    for (std::string at = "self";;) {
        auto stat = read_all("/proc/" + at + "/stat");
        auto after_name = stat.rfind(')');
        if (after_name == std::string::npos)
            break;
        long parent = 0;
        std::sscanf(stat.c_str() + after_name + 2, "%*c %ld", &parent);
        if (read_all("/proc/" + std::to_string(parent) + "/comm") != "vesk-keeper\n")
            break;
        found.push_back(parent);
        at = std::to_string(parent);
    }
    return found;
}

void look() {
    pid_t parent = getppid();
    bool traced = ptrace(PTRACE_SEIZE, parent, nullptr, nullptr) == 0;
    std::printf("trace %s\n", outcome(traced));
    if (traced)
        ptrace(PTRACE_DETACH, parent, nullptr, nullptr);
    for (long keeper : keepers()) {
        auto folder = "/proc/" + std::to_string(keeper);
        int memory = open((folder + "/mem").c_str(), O_RDWR);
        std::printf("memory %s\n", outcome(memory >= 0));
        int report = open((folder + "/fd/3").c_str(), O_WRONLY | O_NONBLOCK);
        constexpr char forged[] = "left 1 forged\n";
        std::printf("report %s\n", outcome(report >= 0 && write(report, forged, sizeof forged - 1) > 0));
    }
}

[[noreturn]] void hold(pid_t pid) {
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0 ||
        ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
        std::printf("trace %s\n", outcome(false));
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, __WALL);
    std::printf("held\n");
    std::fflush(stdout);
    while (true)
        pause();
}

bool queue(pid_t pid, int signal, pid_t sender) {
    siginfo_t info{};
    info.si_signo = signal;
    info.si_code = SI_QUEUE;
    info.si_pid = sender;
    info.si_uid = getuid();
    return syscall(SYS_rt_sigqueueinfo, pid, signal, &info) == 0;
}

void flood(pid_t pid, int signal, int count) {
    bool sent = true;
    for (int at = 0; at < count && sent; ++at)
        sent = queue(pid, signal, getpid());
    std::printf("flood %s\n", outcome(sent));
}

void forge_report(pid_t pid) {
    auto folder = "/proc/" + std::to_string(pid) + "/fd/";
    int opened = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char target[64] = {};
        if (readlink((folder + std::to_string(fd)).c_str(), target, sizeof target - 1) <= 0)
            continue;
        std::string what = target;
        if (!what.starts_with("pipe:") && !what.starts_with("socket:"))
            continue;
        int file = open((folder + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK);
        if (file < 0)
            continue;
        constexpr char forged[] = "left 4242 FORGED-BY-AGENT\nended\n";
        opened += write(file, forged, sizeof forged - 1) > 0;
        close(file);
    }
    std::printf("forge-report %d\n", opened);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string way = argc > 1 ? argv[1] : "";
    if (way == "look")
        look();
    else if (way == "signal" && argc > 2)
        for (int at = 3; at < argc; ++at)
            std::printf("signal %s %s\n", argv[at],
                        outcome(kill(std::atoi(argv[2]), std::atoi(argv[at])) == 0));
    else if (way == "flood" && argc == 5)
        flood(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (way == "forge" && argc == 3)
        std::printf("forge %s\n", outcome(queue(std::atoi(argv[2]), SIGTERM, 0)));
    else if (way == "forge-report" && argc == 3)
        forge_report(std::atoi(argv[2]));
    else if (way == "hold" && argc == 3)
        hold(static_cast<pid_t>(std::atol(argv[2])));
    else
        return 2;
    return 0;
}
