// JSON-RPC with an agent process, one message a line. Both of its output pipes are read all the time, so the
// agent never waits for us.
#pragma once

#include "agents/acp/agent.hpp"
#include "agents/acp/events.hpp"
#include "agents/acp/output_tail.hpp"
#include "support/channel.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"
#include "support/tasks.hpp"

namespace vesk_core::acp {

// What the client can do, as it tells the agent in `initialize`.
Json client_capabilities();
Json initialize_params();

// The text of a JSON-RPC error object, with the details that agents put beside a bare "Internal error".
std::string error_text(const Json& error);

class Connection {
public:
    // A message of the agent, or what the user did meanwhile.
    using Incoming = std::variant<Json, Control>;

    static Result<Child> start_agent(const AgentCommand& command, const std::filesystem::path& folder);

    static constexpr std::size_t longest_message = 256 << 20;

    // The agent, and whatever it started, is killed with the connection.
    explicit Connection(Child agent, std::size_t longest = longest_message);

    // Gives the request's id.
    Result<int> request(std::string_view method, Json params, const std::stop_token& stop);
    Result<> notify(std::string_view method, Json params, const std::stop_token& stop);
    Result<> answer(const Json& id, Json result, const std::stop_token& stop);
    // Answers a request for a method that the client does not have.
    Result<> refuse(const Json& id, const std::stop_token& stop);

    // None once the agent's output has ended or the token has fired. Lines that are not JSON, or too long,
    // are passed over.
    std::optional<Incoming> receive(const std::stop_token& stop);
    // Safe from any thread.
    void interject(Control control) { inbox_.send(std::move(control)); }

    // Lets the agent tidy up after itself, for a moment at most, then ends it with all it started. Gives
    // what could not be ended, each as its process id and command.
    std::vector<std::string> hang_up(const std::stop_token& stop);
    // Says that the agent has gone, with the last lines of its standard error.
    Failure ended_early(std::string_view name, const std::stop_token& stop);

private:
    Result<> send(Json message, const std::stop_token& stop);
    void read_messages(std::size_t longest, const std::stop_token& stop);
    void read_errors(const std::stop_token& stop);

    Child agent_;
    int requests_ = 0;
    Channel<Incoming> inbox_;
    Guarded<OutputTail> errors_;
    Channel<std::string> last_errors_; // sent once, when the pipe ends
    std::stop_source errors_ended_;
    Tasks readers_;
};

// Whether the message answers our request of that id.
bool is_answer(const Json& message, int id);
bool is_request(const Json& message);

} // namespace vesk_core::acp
