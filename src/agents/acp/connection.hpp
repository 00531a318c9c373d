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

// A message of the agent, or what the user did meanwhile.
using Incoming = std::variant<Json, Control>;

// One line of the agent's output as a message; none for a line that is no JSON.
std::optional<Json> message_in(std::string_view line);

// The run's word for an agent whose keeper ended without ending what it kept.
std::string lost_track_of(std::string_view name);

// What an agent left behind as it ended.
struct Leftovers {
    std::vector<std::string> processes; // what could not be ended, each as its process id and command
    bool lost_track = false;            // its keeper ended without ending what it kept
};

// The agent as a session talks to it.
class Peer {
public:
    virtual ~Peer() = default;

    // Gives the request's id.
    virtual Result<int> request(std::string_view method, Json params, const std::stop_token& stop) = 0;
    virtual Result<> notify(std::string_view method, Json params, const std::stop_token& stop) = 0;
    virtual Result<> answer(const Json& id, Json result, const std::stop_token& stop) = 0;
    // Answers a request for a method that the client does not have.
    virtual Result<> refuse(const Json& id, const std::stop_token& stop) = 0;
    // None once the agent's output has ended or the token has fired.
    virtual std::optional<Incoming> receive(const std::stop_token& stop) = 0;
    // Safe from any thread.
    virtual void interject(Control control) = 0;
    // Lets the agent tidy up after itself, for a moment at most, then ends it with all it started.
    virtual Leftovers hang_up(const std::stop_token& stop) = 0;
    // Says that the agent has gone, with what it said last, or that it closed its output and lives on.
    virtual Failure ended_early(std::string_view name, const std::stop_token& stop) = 0;
};

// An agent process.
class Connection final : public Peer {
public:
    static Result<Child> start_agent(const AgentCommand& command, const std::filesystem::path& folder);

    static constexpr std::size_t longest_message = 256 << 20;

    // The agent, and whatever it started, is killed with the connection.
    explicit Connection(Child agent, std::size_t longest = longest_message);

    Result<int> request(std::string_view method, Json params, const std::stop_token& stop) override;
    Result<> notify(std::string_view method, Json params, const std::stop_token& stop) override;
    Result<> answer(const Json& id, Json result, const std::stop_token& stop) override;
    Result<> refuse(const Json& id, const std::stop_token& stop) override;

    // Lines that are not JSON, or too long, are passed over.
    std::optional<Incoming> receive(const std::stop_token& stop) override;
    void interject(Control control) override { inbox_.send(std::move(control)); }

    Leftovers hang_up(const std::stop_token& stop) override;
    // With the last lines of its standard error.
    Failure ended_early(std::string_view name, const std::stop_token& stop) override;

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
