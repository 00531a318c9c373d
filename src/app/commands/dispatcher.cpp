#include "app/commands/dispatcher.hpp"

#include "app/commands/groups.hpp"

namespace vesk_app_lib {
namespace {

Result<std::string> reply_to(const shell::Call& call, const CommandRow& row, AppState& state,
                             const std::stop_token& stop) {
    try {
        return row.handle(state, call, stop);
    } catch (const std::exception& error) {
        // Running out of memory, say. One command fails; the application goes on.
        return fail("{} failed unexpectedly: {}", row.name, error.what());
    }
}

} // namespace

Dispatcher::Dispatcher(AppState& state) : state_(state) {
    for (auto group : command_groups) {
        for (const auto& row : group())
            rows_.emplace(row.name, row);
    }
}

bool Dispatcher::dispatch_command(shell::Call& call) {
    auto found = rows_.find(call.name);
    if (found == rows_.end())
        return false;

    // The row is copied: a task may outlive the dispatcher.
    auto run = [&state = state_, row = found->second, call = std::move(call)](const std::stop_token& stop) {
        call.answer(reply_to(call, row, state, stop));
    };
    if (found->second.runs == Runs::in_order) {
        command_thread_.add(std::move(run));
    } else {
        // A task starts in its turn too, so it sees what the calls before it did.
        command_thread_.add([this, run = std::move(run)](const std::stop_token&) mutable {
            state_.tasks.start(std::move(run));
        });
    }
    return true;
}

} // namespace vesk_app_lib
