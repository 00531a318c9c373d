#include "keeper/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vesk_keeper {
namespace {

// Those below the deepest come back to the keeper as their parents end, and are found on a later pass.
constexpr int deepest = 32;

// The start time; 0 once the process has gone.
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

} // namespace

std::string read_whole(const std::string& path, int folder) {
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

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

pid_t own_number() {
    char link[32] = {};
    return readlink("/proc/self", link, sizeof link - 1) > 0 ? static_cast<pid_t>(std::atol(link)) : getpid();
}

// A child belongs to the thread that started it, so each thread's list is read, each whole.
std::vector<Process> processes_below(pid_t top) {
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

// Through its folder in /proc, once it is sure of the process: a number read a moment ago may belong to
// another by now. The folder serves as a pidfd.
Sent send_signal(const Process& process, int signal) {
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

} // namespace vesk_keeper
