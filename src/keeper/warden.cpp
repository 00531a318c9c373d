/*
 * Waits on the inner keeper from outside its namespace and turns the starter's word, or its end,
 * into one-byte orders on the inner channel. Each order sets a deadline, past which the inner
 * keeper is killed. Once that is reaped, the wait status it left on the channel, if any, decides
 * how we exit.
 */
#include "keeper/warden.hpp"

#include "support/keeper.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

namespace vesk_keeper {

using namespace vesk_core;

void ward(const Report& report, const Orders& orders, const Namespace& inner) {
    let_go_of_the_streams();
    // The inner keeper's end, once it has been told, takes no longer than its own parts of it.
    std::optional<long> kill_at;
    bool parting = false, ending = false, killed = false;
    auto pass_on = [&](char order, long within) {
        (void)!send(inner.channel, &order, 1, MSG_NOSIGNAL);
        kill_at = std::min(kill_at.value_or(within), within);
    };
    for (int status = 0; waitpid(inner.leader, &status, WNOHANG) != inner.leader;) {
        pollfd ready[] = {
            {orders.signals, POLLIN, 0}, {orders.channel, POLLIN, 0}, {orders.starter_ended, POLLIN, 0}};
        int wait_ms = !kill_at || killed ? -1 : static_cast<int>(std::max(0L, *kill_at - now_ms()));
        // Once ending, only the signals are polled: a channel at its end, or a starter that has
        // gone, stays ready and would make this loop spin.
        poll(ready, ending ? 1 : 3, wait_ms);
        bool end = drain_signals(orders.signals) || (!ending && ready[2].revents != 0);
        char order = !ending && ready[1].revents != 0 ? next_order(orders.channel) : 0;
        if ((end || order == 'e') && !ending) {
            ending = true;
            pass_on('e', now_ms() + (keeper::grace + keeper::last_try).count());
        } else if (order == 'p' && !parting && !ending) {
            parting = true;
            // One last try more than for "e": when the grace runs out, the inner keeper spends one
            // on SIGTERM and another on SIGKILL.
            pass_on('p', now_ms() + (keeper::grace + 2 * keeper::last_try).count());
        }
        if (kill_at && !killed && now_ms() >= *kill_at) {
            kill(inner.leader, SIGKILL);
            killed = true;
        }
    }
    report.say("ended");
    int status = 0;
    if (recv(inner.channel, &status, sizeof status, MSG_DONTWAIT) != sizeof status)
        _exit(1);
    exit_as(status);
}

} // namespace vesk_keeper
