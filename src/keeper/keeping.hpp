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

// What we are told, and by whom. On the channel of orders: "p" that the program has been asked to end by
// itself, and so the grace of everything begins; "e", or its end, that everything ends now.
struct Orders {
    int channel;       // the starter's or the warden's, for us alone
    int starter_ended; // -1 for none: the warden watches for us
    int signals;       // a signal descriptor of SIGCHLD, and SIGTERM where it tells us to end
};

enum class Role {
    alone,  // a child subreaper, which any process of the user may signal
    leader, // the first process of a namespace of its own, below the warden
};

// Keeps the program until it ends or we are told to end, then ends all that it started. Gives the program's
// wait status, or none when even it could not be ended.
std::optional<int> keep(const Report& report, const Orders& orders, char** argv, Role role);

// Takes what the descriptor holds now: the order, 0 for none yet, or "e" at its end.
char next_order(int channel);

// Every signal that the descriptor holds now; gives whether SIGTERM was among them.
bool drain_signals(int signals);

// Our standard streams let go of, so that the program's pipes end with it and its own.
void let_go_of_the_streams();

// Ends as the program did, so that whoever waits for us learns how it ended.
[[noreturn]] void exit_as(int status);

// The time on a clock that only goes forward.
long now_ms();

} // namespace vesk_keeper
