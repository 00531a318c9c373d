// One executable, two roles: the desktop application, and with "mcp" the tool server that an agent starts.
#include "app/login_shell.hpp"
#include "app/one_window.hpp"
#include "app/run.hpp"
#include "mcp/server.hpp"
#include "shell/dialogs.hpp"
#include "shell/window.hpp"

#include <sys/prctl.h>

#include <csignal>

using namespace vesk_app_lib;

namespace {

void bring_to_front(const std::string& startup_id) {
    if (auto window = shell::Window::find(shell::main_label))
        window->present(startup_id);
}

Result<> run_desktop(Arrival arrival) {
    // First, because it moves the folders of Vesk's former name.
    auto paths = TRY(Paths::standard());
    // Before anything reads or writes the data: another window may have it.
    auto window = TRY(OneWindow::claim(paths.data, arrival));
    if (!window)
        return {};
    adopt_shell_path();
    window->serve(bring_to_front);
    return run(paths);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is read or opened: no other process of the user's, an agent's least of all, may trace
    // us or open our memory and descriptors through /proc. Core dumps of the program are off with it.
    prctl(PR_SET_DUMPABLE, 0);
    // Past a file-size limit a write then fails, as on a full disk. A handler, unlike an ignored signal, is
    // not passed on to the programs that this one starts.
    std::signal(SIGXFSZ, [](int) {});
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    bool serves_tools = !arguments.empty() && arguments.front() == "mcp";
    auto arrival =
        !arguments.empty() && arguments.front() == restarted_argument ? Arrival::restarted : Arrival::started;
    auto outcome = serves_tools ? mcp::serve_mcp(arguments) : run_desktop(arrival);
    if (!outcome)
        fmt::print(stderr, "{}: {}\n", serves_tools ? "error" : "vesk", outcome.error());
    // Started from the desktop, the program has nobody who reads its standard error.
    if (!outcome && !serves_tools)
        shell::show_failure("Vesk couldn't start", outcome.error());
    return outcome ? EXIT_SUCCESS : EXIT_FAILURE;
}
