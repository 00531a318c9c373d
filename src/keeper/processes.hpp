// The processes below the keeper, found by walking /proc, and signals sent to them only once the keeper is
// sure that a number still names the process that it found; and the files of /proc, read whole.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <compare>
#include <string>
#include <vector>

namespace vesk_keeper {

struct Process {
    pid_t pid;
    unsigned long long started; // tells a process from a later one with the same number

    auto operator<=>(const Process&) const = default;
};

// A file of /proc or of a control group whole, in as few reads as it takes: one that is read in pieces may
// shift between them. Empty where it cannot be read.
std::string read_whole(const std::string& path, int folder = AT_FDCWD);

// A descriptor that watches the process, or -1 with errno set.
int pidfd_open(pid_t pid);

// Our number in /proc, which may count in another PID namespace than the one that we lead.
pid_t own_number();

// Every process below this one, the deepest first, so that few are handed back to us mid-pass.
std::vector<Process> processes_below(pid_t top);

enum class Sent { yes, gone, refused };

Sent send_signal(const Process& process, int signal);

// Its command line, or its name where it has none.
std::string command_of(pid_t pid);

} // namespace vesk_keeper
