// Takes the page's calls off the GUI thread, runs each as its row says, and answers it exactly once.
#pragma once

#include "app/commands/row.hpp"

#include <unordered_map>

namespace vesk_app_lib {

// The calls that it has taken are still run when it ends, so that the user's last edit is not lost.
class Dispatcher {
public:
    explicit Dispatcher(AppState& state);

    // Whether the name is one of our commands. Never waits.
    bool dispatch_command(shell::Call& call);

private:
    AppState& state_;
    std::unordered_map<std::string_view, CommandRow> rows_;
    WorkQueue command_thread_{1};
};

} // namespace vesk_app_lib
