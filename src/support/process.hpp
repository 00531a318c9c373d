// Child processes. Each leads a session and process group of its own, so it has no controlling terminal, and
// the whole group dies with its owner; a kept child takes everything it started with it. It inherits no
// descriptors.
#pragma once

#include "support/descriptor.hpp"
#include "support/kept_child.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace vesk_core {

// What ends with a child.
enum class Reach {
    group, // its process group: what left the group stays
    all,   // through a keeper (support/keeper.hpp), every process it started, at any depth
};

struct Command {
    std::string program; // without a slash, looked up in the child's PATH
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // laid over our own environment
    std::filesystem::path folder;           // empty: our own working folder
    Reach reach = Reach::group;
};

struct ExitStatus {
    std::optional<int> code; // none when a signal ended it
    int signal = 0;

    bool success() const { return code == 0; }
    // "exit status: 2" or "signal: 9 (SIGKILL)".
    std::string text() const;
};

// A running child, for an exchange that `run_command` cannot hold. Not even a crash of ours leaves it behind:
// the system ends a child when the thread that started it ends, a kept child's keeper when our process does.
// No wait for it outlasts its bound, not even for one that a tracer holds.
class Child {
public:
    // Fails with the system's text alone. With a log it has no pipes: it reads nothing and prints there.
    static Result<Child> start(const Command& command, const Descriptor* log = nullptr);

    Child(Child&& other) noexcept;
    ~Child();

    // Waits for the child itself, not for what it started; a kept child ends when all of that has.
    Result<ExitStatus> wait(const std::stop_token& stop = {});
    // Of a kept child that has been asked to end by itself: the grace of all that it started begins now,
    // so that it runs beside the child's own parting.
    void part();
    // Kills the whole group, or has the keeper end everything; safe from any thread.
    void kill() const;
    // Of a kept child that has ended: what its keeper said of what it kept.
    keeper::Account read_account();
    // For a child that has ended: what it left running is the user's, and stays.
    void spare_group() { group_spared_ = true; }

    // Of a kept child, the keeper's.
    int pid() const { return pid_; }
    // Becomes readable when the child has ended.
    int exit_descriptor() const { return exited_.get(); }

    // Our ends of its standard streams, all non-blocking.
    Descriptor input;
    Descriptor output;
    Descriptor errors;

private:
    Child() = default;

    int pid_ = 0;
    Reach reach_ = Reach::group;
    Descriptor exited_;
    keeper::Report report_;
    bool group_spared_ = false;
};

struct RunOptions {
    std::string_view input;
    // More standard output than this ends the run with an error.
    std::size_t max_output = 64 << 20;
    // Called with each line of standard error as it comes, as valid UTF-8.
    std::function<void(std::string_view)> on_error_line;
};

struct Finished {
    ExitStatus status;
    std::string output;
    std::string errors; // only the end, when there was a lot
};

// Runs a child to its end, feeding and reading its pipes all the while. Whatever it left running in the
// background is killed, not waited for.
Result<Finished> run_command(const Command& command, const std::stop_token& stop,
                             const RunOptions& options = {});

// Has this process sent SIGTERM when the process that started it ends, whatever becomes of the thread that
// did; fails when that has ended already.
Result<> end_with_parent();

} // namespace vesk_core
