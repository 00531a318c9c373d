/*
 * Collects requests on one listening task and answers each on a task of its own. The listening
 * task polls the waiting connections and the listener together, gathers bytes until a line is
 * whole, and then hands the connection over to be parsed, handled and answered. Only the listening
 * task touches the waiting connections, so they need no lock. The handler is shared by the request
 * tasks and must bear being called by several at once.
 */
#include "browse/server.hpp"

#include <sys/socket.h>

namespace vesk_core::browse {
namespace {

using namespace std::chrono_literals;

// Closing with bytes unread resets the connection, and the peer may then never see its reply.
void let_peer_finish(Descriptor& connection, const std::stop_token& stop) {
    // Ending the sending side first lets the peer see that the reply is complete. Then its bytes
    // are thrown away until it closes, fails or 10 seconds have passed.
    shutdown(connection.get(), SHUT_WR);
    TimeLimit limit(10s, stop);
    char discarded[64 * 1024];
    while (connection.read(discarded, limit.token()).value_or(0) > 0) {
    }
}

} // namespace

Server::Server(Listener listener, Handler handler)
    : listener_(std::move(listener)), handler_(std::move(handler)) {
    // Started in the body, once the members that the loop uses exist. The task keeps `this`, so
    // the server must stay where it is.
    tasks_.start([this](const std::stop_token& stop) {
        while (!stop.stop_requested())
            receive(stop);
    });
}

// Waits for bytes or a new connection.
void Server::receive(const std::stop_token& stop) {
    std::vector<pollfd> watched;
    watched.reserve(waiting_.size() + 1);
    for (const auto& caller : waiting_)
        watched.push_back({caller.connection.get(), POLLIN, 0});
    // Last, so that the entries before it have the same indexes as the waiting callers.
    watched.push_back({listener_.descriptor(), POLLIN, 0});
    if (!wait_until_ready(watched, stop))
        return;

    for (std::size_t index = 0; index < waiting_.size(); ++index)
        if (watched[index].revents != 0)
            listen_to(waiting_[index]);
    // Only after the loop, since erasing within it would shift the indexes. Callers handed to a
    // task go as well as closed ones.
    std::erase_if(waiting_, [](const Caller& caller) { return !caller.connection; });
    if (watched.back().revents != 0)
        admit(stop);
}

void Server::admit(const std::stop_token& stop) {
    auto connection = listener_.accept(stop);
    if (!connection) {
        // Most likely out of descriptors, which trying again at once would not mend.
        sleep_for(100ms, stop);
        return;
    }
    waiting_.push_back({std::move(*connection)});
    // When the places are full, the newcomer stays and the one that has waited longest goes.
    if (waiting_.size() > most_waiting)
        waiting_.pop_front();
}

// Takes the connection from the caller once there is nothing more to wait for.
void Server::listen_to(Caller& caller) {
    char buffer[64 * 1024];
    auto count = caller.connection.read(buffer);
    if (!count || (count == 0u && caller.line.empty()))
        return caller.connection.close();

    std::string_view bytes(buffer, *count);
    caller.line += bytes.substr(0, bytes.find('\n'));
    // The peer's end of sending completes a line as a line feed does. The size is tested after
    // each read, so a line can pass the limit by no more than one buffer.
    if (bytes.empty() || contains(bytes, "\n") || caller.line.size() > longest_request)
        tasks_.start(
            [this, whole = std::make_shared<Caller>(std::move(caller))](const std::stop_token& stop) {
                serve(*whole, stop);
                whole->connection.close();
            });
}

void Server::serve(Caller& caller, const std::stop_token& stop) const {
    auto line = std::move(caller.line);
    bool too_long = line.size() > longest_request;
    // A line that is too long is exempt, because it may break off in the middle of a character; it
    // gets an error as its reply.
    if (!too_long && !is_utf8(line))
        return;

    auto request = too_long ? fail("the line is longer than {} bytes", longest_request) : read_request(line);
    auto reply = request ? handler_(*request, caller.connection) : fail("bad request: {}", request.error());
    ignore(caller.connection.write(to_line(reply ? *reply : reply::Error{reply.error()}), stop));
    if (too_long)
        let_peer_finish(caller.connection, stop);
}

} // namespace vesk_core::browse
