/*
 * Opens TCP sockets that never block in a call: where one must wait, it polls under a stop token.
 * Outgoing and listening sockets both start with resolve() and socket_for(), so they share the
 * same flags and address lookup. A failed step ends the work early and its error is returned as a
 * result.
 */
#include "support/socket.hpp"

#include "support/owned.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <csignal>

namespace vesk_core {
namespace {

constexpr int socket_flags = SOCK_CLOEXEC | SOCK_NONBLOCK;

Result<Owned<addrinfo, freeaddrinfo>> resolve(const std::string& host, const std::string& port) {
    addrinfo wanted{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (int error = getaddrinfo(host.c_str(), port.c_str(), &wanted, &found))
        return Failure(gai_strerror(error));
    return Owned<addrinfo, freeaddrinfo>(found);
}

Result<Descriptor> socket_for(const addrinfo& address) {
    // Writing to a peer that has gone must be an error, not our end.
    std::signal(SIGPIPE, SIG_IGN);
    Descriptor made(socket(address.ai_family, SOCK_STREAM | socket_flags, 0));
    if (!made)
        return system_failure();
    return made;
}

Result<Descriptor> connect_once(const addrinfo& address, const std::stop_token& stop) {
    auto socket = TRY(socket_for(address));
    // A non-blocking connect() usually reports EINPROGRESS, which only means that the handshake
    // goes on.
    if (connect(socket.get(), address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
        return system_failure();
    pollfd connected{socket.get(), POLLOUT, 0};
    TRY(wait_until_ready({&connected, 1}, stop));

    // Writable means finished, not connected: SO_ERROR holds the outcome, which goes into errno as
    // if connect() itself had failed.
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    if (error == 0)
        return socket;
    errno = error;
    return system_failure();
}

} // namespace

Result<Descriptor> connect_to(const std::string& address, const std::stop_token& stop) {
    // The last colon separates the port, so "::1:80" gives the host "::1" and the port "80".
    auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return fail("invalid socket address");
    auto found = TRY(resolve(address.substr(0, colon), address.substr(colon + 1)));
    // Addresses are tried in the resolver's order, and the error returned is that of the last one.
    // A successful lookup has at least one entry.
    for (const addrinfo* candidate = found.get();; candidate = candidate->ai_next)
        if (auto socket = connect_once(*candidate, stop); socket || !candidate->ai_next)
            return socket;
}

Result<Listener> Listener::open(const std::string& host) {
    auto local = TRY(resolve(host, "0"));
    auto socket = TRY(socket_for(*local));
    char port[NI_MAXSERV];
    // The order matters: getsockname() overwrites the requested port 0 with the one bind()
    // obtained, and getnameinfo() then prints it.
    if (bind(socket.get(), local->ai_addr, local->ai_addrlen) != 0 || listen(socket.get(), SOMAXCONN) != 0 ||
        getsockname(socket.get(), local->ai_addr, &local->ai_addrlen) != 0 ||
        getnameinfo(local->ai_addr, local->ai_addrlen, nullptr, 0, port, sizeof port, NI_NUMERICSERV) != 0)
        return system_failure();
    return Listener(std::move(socket), host + ':' + port);
}

Result<Descriptor> Listener::accept(const std::stop_token& stop) {
    pollfd waiting{socket_.get(), POLLIN, 0};
    TRY(wait_until_ready({&waiting, 1}, stop));
    Descriptor connection(accept4(socket_.get(), nullptr, nullptr, socket_flags));
    if (!connection)
        return system_failure();
    return connection;
}

} // namespace vesk_core
