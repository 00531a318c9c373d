#include "support/kept_child.hpp"

#include "support/files.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vesk_core::keeper {
namespace {

// Async-signal-safe: "failed {errno}", as the keeper itself says it.
void say_failed(int error) {
    char line[32] = "failed ";
    std::size_t at = std::strlen(line), digits = 0;
    char reversed[16];
    do
        reversed[digits++] = static_cast<char>('0' + error % 10);
    while ((error /= 10) > 0 && digits < sizeof reversed);
    while (digits > 0)
        line[at++] = reversed[--digits];
    line[at++] = '\n';
    (void)!::write(report_descriptor, line, at);
}

// Stopped or traced: its state is the field after the name, which ends at the last parenthesis.
bool is_stopped(pid_t pid) {
    auto stat = read_file(fmt::format("/proc/{}/stat", pid), 4096).value_or("");
    auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() &&
           (stat[end + 2] == 'T' || stat[end + 2] == 't');
}

} // namespace

void run_keeper(char* const* argv, char* const* envp) {
    syscall(SYS_execveat, keeper_descriptor, "", argv, envp, AT_EMPTY_PATH);
    say_failed(errno);
    _exit(127);
}

void Report::part() const {
    constexpr char part = 'p';
    (void)!send(channel_.get(), &part, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

Result<> Report::await_start(pid_t keeper) {
    constexpr int pause_ms = 50;
    std::string said;
    char byte = 0;
    while (true) {
        pollfd waiting{channel_.get(), POLLIN, 0};
        int ready = poll(&waiting, 1, pause_ms);
        if (ready < 0 && errno != EINTR)
            return system_failure();
        if (ready == 0 && is_stopped(keeper)) {
            channel_.set_non_blocking();
            return {};
        }
        if (ready <= 0)
            continue;
        auto count = read(channel_.get(), &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return system_failure();
        if (count == 0 || byte == '\n')
            break;
        said += byte;
    }
    channel_.set_non_blocking();
    contained_ = said == "started contained";
    if (said == "started" || contained_)
        return {};
    if (said.starts_with("failed "))
        return Failure(std::generic_category().message(parse_integer(said.substr(7)).value_or(0)));
    return fail("{} ended before it started the program", program_name);
}

Account Report::read_account() {
    drain(channel_, said_);
    Account account;
    auto lines = split_lines(said_);
    for (auto line : lines)
        if (line.starts_with("left "))
            account.left.emplace_back(lossy_utf8(line.substr(5)));
    account.lost_track = !contained_ && std::ranges::find(lines, "ended") == lines.end();
    return account;
}

} // namespace vesk_core::keeper
