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

bool bring_to_front(const std::string& startup_id) {
    if (auto window = shell::Window::find(shell::main_label)) {
        window->present(startup_id);
        return true;
    }
    return shell::present_failure(startup_id);
}

// Says why the program cannot go on. Started from the desktop, it has nobody who reads its standard error.
int failed(std::string_view error) {
    fmt::print(stderr, "vesk: {}\n", error);
    shell::show_failure("Vesk couldn't start", error);
    return EXIT_FAILURE;
}

int run_desktop(Arrival arrival) {
    // First, because it moves the folders of Vesk's former name.
    auto paths = Paths::standard();
    if (!paths)
        return failed(paths.error());
    // Before anything reads or writes the data: another window may have it.
    auto window = OneWindow::claim(paths->data, arrival);
    if (!window)
        return failed(window.error());
    if (!*window)
        return EXIT_SUCCESS;
    adopt_shell_path();
    (*window)->serve(bring_to_front);
    // While the folder is still this window's, so that a later start brings the dialog forward rather than
    // failing in a dialog of its own.
    if (auto ran = run(*paths); !ran)
        return failed(ran.error());
    return EXIT_SUCCESS;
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
    if (!serves_tools)
        return run_desktop(arrival);
    auto served = mcp::serve_mcp(arguments);
    if (!served)
        fmt::print(stderr, "error: {}\n", served.error());
    return served ? EXIT_SUCCESS : EXIT_FAILURE;
}
