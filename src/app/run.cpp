#include "app/run.hpp"

#include "app/commands/dispatcher.hpp"
#include "app/configuration.hpp"
#include "app/own_path.hpp"
#include "app/schemes.hpp"
#include "app/set_up.hpp"

#include <unistd.h>

namespace vesk_app_lib {
namespace {

// What exists from the set-up step until the application ends.
struct Services {
    explicit Services(std::unique_ptr<AppState> ready) : state(std::move(ready)) {}
    // First of all: a queued command may be waiting for a lock that a task holds.
    ~Services() { state->tasks.stop(); }

    std::unique_ptr<AppState> state;
    Dispatcher dispatcher{*state};
    Schemes schemes{*state};
};

Result<shell::Ending> run_shell(const Paths& paths) {
    std::optional<Services> services;
    return shell::run({
        .configuration = configuration(),
        .storage = paths.data / "webview",
        .research_storage = paths.data / "research-sites",
        .schemes =
            {
                {"attachment", [&](const auto& request) { services->schemes.attachment_protocol(request); }},
                {"photo", [&](const auto& request) { services->schemes.photo_protocol(request); }},
            },
        .set_up = [&]() -> Result<> {
            services.emplace(TRY(set_up(paths)));
            return {};
        },
        .on_command = [&](shell::Call& call) { return services->dispatcher.dispatch_command(call); },
    });
}

// Returns only when it fails.
Result<> restart() {
    auto program = TRY(own_path());
    execl(program.c_str(), program.c_str(), restarted_argument.data(), nullptr);
    return system_failure();
}

} // namespace

Result<> run(const Paths& paths) {
    find_packaged_plugins();
    if (TRY(run_shell(paths)) == shell::Ending::restart)
        return restart().context("couldn't restart");
    return {};
}

} // namespace vesk_app_lib
