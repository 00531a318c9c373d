/*
 * Runs the user's shell once to print its PATH, cuts the answer out of the output and merges it
 * into this process's environment.
 */
#include "app/login_shell.hpp"

#include "support/environment.hpp"
#include "support/process.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

#include <cstdlib>

namespace vesk_app_lib {
namespace {

// Start-up files print greetings and prompts; the markers set the answer apart.
constexpr std::string_view marker = "__VESK_PATH__";
constexpr auto probe = R"(printf '\n__VESK_PATH__%s__VESK_PATH__\n' "$PATH")";

// Empty when the shell does not tell.
std::string shell_path(Duration patience) {
    Command shell{.program = environment_variable("SHELL").value_or("/bin/sh"),
                  .args = {"-l", "-i", "-c", probe}};
    auto finished = run_command(shell, TimeLimit(patience).token());
    // A shell that couldn't be run is treated like one whose output lacks the marker: both give an
    // empty answer.
    auto start = finished ? finished->output.find(marker) : std::string::npos;
    if (start == std::string::npos)
        return {};
    auto rest = std::string_view(finished->output).substr(start + marker.size());
    return lossy_utf8(rest.substr(0, rest.find(marker)));
}

} // namespace

void adopt_shell_path(Duration patience) {
    auto from_shell = shell_path(patience);
    if (from_shell.empty())
        return;
    // The shell's entries come first and the first of any duplicates is kept: "/a:/b" with our
    // "/b:/c" becomes "/a:/b:/c".
    auto both = from_shell + ':' + environment_variable("PATH").value_or("");
    // These are views into `both`, which has to stay unchanged until the join.
    std::vector<std::string_view> taken;
    for (auto entry : split(both, ':')) {
        if (!entry.empty() && !is_one_of(entry, taken))
            taken.push_back(entry);
    }
    setenv("PATH", join(taken, ":").c_str(), 1);
}

} // namespace vesk_app_lib
