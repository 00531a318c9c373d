// The application's end of the bridge. Any program on this computer can connect, so until a whole request has
// come a connection gets no thread, a bounded amount of memory, and only a place that a newer one can take.
#pragma once

#include "browse/protocol.hpp"
#include "support/socket.hpp"
#include "support/tasks.hpp"

#include <deque>

namespace vesk_core::browse {

class Server {
public:
    // Called on a thread of the request's own. The connection is there to notice that the peer has gone.
    using Handler = std::function<Result<Reply>(const Request&, const Descriptor& connection)>;

    static constexpr std::size_t longest_request = 16 << 20;
    static constexpr std::size_t most_waiting = 32;

    Server(Listener listener, Handler handler);

    const std::string& address() const { return listener_.address(); }

private:
    struct Caller {
        Descriptor connection;
        std::string line; // as much as has come
    };

    void receive(const std::stop_token& stop);
    void admit(const std::stop_token& stop);
    void listen_to(Caller& caller);
    void serve(Caller& caller, const std::stop_token& stop) const;

    Listener listener_;
    Handler handler_;
    std::deque<Caller> waiting_; // oldest first
    Tasks tasks_;
};

} // namespace vesk_core::browse
