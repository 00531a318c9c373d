// TCP connections, as non-blocking descriptors. Errors are the system's text alone.
#pragma once

#include "support/descriptor.hpp"

namespace vesk_core {

// `address` is a host, a colon and a port.
Result<Descriptor> connect_to(const std::string& address, const std::stop_token& stop = {});

// Listens on a port that the system chooses.
class Listener {
public:
    static Result<Listener> open(const std::string& host = "127.0.0.1");

    Result<Descriptor> accept(const std::stop_token& stop);
    // "127.0.0.1:41234".
    const std::string& address() const { return address_; }
    // Becomes readable when a connection waits to be accepted.
    int descriptor() const { return socket_.get(); }

private:
    Listener(Descriptor socket, std::string address)
        : socket_(std::move(socket)), address_(std::move(address)) {}

    Descriptor socket_;
    std::string address_;
};

} // namespace vesk_core
