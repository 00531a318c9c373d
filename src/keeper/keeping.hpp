// The keeping of one program: it is started in a session of its own, reaped with every orphan that comes
// back to us, and when it ends, or we are told to end, everything below us is ended with it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vesk_keeper {

// The channel to whoever started us: one line for each thing that we tell.
class Report {
public:
    explicit Report(int channel) : channel_(channel) {}

    void say(const std::string& line) const;

private:
    int channel_;
};

// Signals that we act on, taken one at a time through a signal descriptor.
class Signals {
public:
    explicit Signals(int descriptor) : descriptor_(descriptor) {}

    struct Taken {
        int signal = 0;     // 0 when none came in time
        pid_t sender = 0;   // 0 for one from outside our namespace
        bool other = false; // the other descriptor became readable first
    };

    // Waits for one, at most the given time (-1: for ever), or for the other descriptor.
    Taken next(int timeout_ms, int other = -1) const;

private:
    int descriptor_;
};

enum class Role {
    alone,  // a child subreaper, which any process of the user may signal
    leader, // the first process of a namespace of its own, below the warden
};

// Keeps the program until it ends, or we are told to end, or `ended` becomes readable, then ends all that it
// started. Gives the program's wait status, or none when even it could not be ended.
std::optional<int> keep(const Report& report, const Signals& signals, char** argv, int ended, Role role);

// Our standard streams let go of, so that the program's pipes end with it and its own.
void let_go_of_the_streams();

// Ends as the program did, so that whoever waits for us learns how it ended.
[[noreturn]] void exit_as(int status);

// The time on a clock that only goes forward.
long now_ms();

} // namespace vesk_keeper
