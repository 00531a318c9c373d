// What makes a kept child (support/keeper.hpp) more than a child: the keeper that runs in its place, and the
// report that the keeper gives on the channel that it shares with us alone.
#pragma once

#include "support/descriptor.hpp"
#include "support/keeper.hpp"

#include <sys/types.h>

#include <string>
#include <vector>

namespace vesk_core::keeper {

// Where the child finds the keeper that it runs.
inline constexpr int keeper_descriptor = report_descriptor + 1;

// Runs in the child between fork and exec: the keeper from its descriptor, never found by a name. Says why
// when it cannot, as the keeper itself would.
[[noreturn]] void run_keeper(char* const* argv, char* const* envp);

// What the keeper said of what it kept once it ended.
struct Account {
    std::vector<std::string> left; // what it could not end, each as its process id and command
    bool lost_track = false;       // it ended without ending what it kept, as when something killed it
};

// The keeper's side of the channel.
class Report {
public:
    Report() = default;
    explicit Report(Descriptor channel) : channel_(std::move(channel)) {}

    // Waits for its first word: that it started the program, or why not. A keeper that stops before it has
    // said it, as the program that it started may make it, has started the program.
    Result<> await_start(pid_t keeper);
    // Reads what it has said by now.
    Account read_account();
    // Tells it that the program has been asked to end by itself.
    void part() const;

private:
    Descriptor channel_;
    std::string said_;
    bool contained_ = false; // what it keeps ends with it, however it ends
};

} // namespace vesk_core::keeper
