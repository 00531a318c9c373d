/*
 * Sends an agent's action to the application and reads its reply, one line each way.
 * Client::from_env takes the address and token from the environment, and `call` opens a new
 * connection for each action. Its errors tell apart an application that can't be reached, one that
 * doesn't answer and one that sends something unreadable.
 */
#include "browse/client.hpp"

#include "browse/address.hpp"
#include "support/environment.hpp"
#include "support/socket.hpp"
#include "support/tasks.hpp"

namespace vesk_core::browse {
namespace {

// A minute longer than the application waits for the user.
constexpr std::chrono::seconds longest_wait{660};

// Only these two actions are checked here, by scheme alone, so that a wrong address fails before a
// connection is made.
Result<> check_address(const Action& action) {
    if (const auto* open = std::get_if<action::Open>(&action))
        return check_url(open->url);
    if (const auto* save = std::get_if<action::SaveFile>(&action))
        return check_url(save->url);
    return {};
}

Result<Descriptor> send_request(const std::string& address, const Request& request,
                                const std::stop_token& stop) {
    auto connection = TRY(connect_to(address, stop));
    TRY(connection.write(to_line(request), stop));
    return connection;
}

Result<std::string> receive_line(Descriptor& connection, const std::stop_token& stop) {
    TimeLimit limit(longest_wait, stop);
    auto line = LineReader(connection).next(limit.token());
    // A failed read is an error, while a stream that ended without a line comes back as an empty
    // string, which `call` reports as a closed connection.
    if (!line)
        return Failure(limit.expired() ? "timed out" : line.error());
    if (*line && !is_utf8(**line))
        return fail("stream did not contain valid UTF-8");
    return line->value_or("");
}

} // namespace

std::optional<Client> Client::from_env() {
    auto address = environment_variable(address_variable);
    auto token = environment_variable(token_variable);
    // Without both values there is no client, rather than one whose calls would fail.
    if (!address || !token || !is_utf8(*address) || !is_utf8(*token))
        return std::nullopt;
    return Client{*address, *token};
}

Result<Reply> Client::call(Action action, const std::stop_token& stop) const {
    TRY(check_address(action));
    auto connection = send_request(addr, {token, std::move(action)}, stop);
    if (!connection)
        return fail("can't reach Vesk's browser ({}); is the app still open?", connection.error());
    auto line = TRY(receive_line(*connection, stop).context("Vesk didn't answer"));
    if (trim(line).empty())
        return fail("Vesk closed the connection without an answer");
    return read_reply(line).context("Vesk sent something unexpected");
}

} // namespace vesk_core::browse
