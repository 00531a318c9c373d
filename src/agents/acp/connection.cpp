#include "agents/acp/connection.hpp"

#include "model/version.hpp"
#include "support/keeper.hpp"

namespace vesk_core::acp {
namespace {

constexpr std::size_t error_lines_kept = 8;
// Once everything has ended, for the reader to come to the end of the pipe.
constexpr auto reading_the_rest = std::chrono::milliseconds(200);

} // namespace

Json client_capabilities() {
    return {{"auth", {{"terminal", true}}}, {"_meta", {{"terminal-auth", true}}}};
}

Json initialize_params() {
    return {{"clientCapabilities", client_capabilities()},
            {"clientInfo", {{"name", "vesk"}, {"version", core_version}}},
            {"protocolVersion", 1}};
}

std::string error_text(const Json& error) {
    auto text = member_as<std::string>(error, "message").value_or("unknown error");
    const auto& data = member(error, "data");
    for (const auto* more : {&data, &member(data, "details"), &member(data, "message")})
        if (!contains(text, text_of(*more)))
            return fmt::format("{}: {}", text, text_of(*more));
    return text;
}

std::optional<Json> message_in(std::string_view line) {
    auto message = parse_json(is_utf8(line) ? std::string(line) : lossy_utf8(line));
    if (!message)
        return std::nullopt;
    return std::move(*message);
}

bool is_answer(const Json& message, int id) {
    return member(message, "id") == id && !message.contains("method");
}

bool is_request(const Json& message) {
    return message.contains("id") && message.contains("method");
}

Result<Child> Connection::start_agent(const AgentCommand& command, const std::filesystem::path& folder) {
    // An agent's helpers, and theirs, often leave its group: a model client, a tool server, a shell.
    auto process = command.spawn(folder);
    process.reach = Reach::all;
    return Child::start(process).context(fmt::format("couldn't run `{}`", command.program));
}

Connection::Connection(Child agent, std::size_t longest)
    : agent_(std::move(agent)), errors_(OutputTail(error_lines_kept)) {
    readers_.start([this, longest](const std::stop_token& stop) { read_messages(longest, stop); });
    readers_.start([this](const std::stop_token& stop) { read_errors(stop); });
    // What the keeper could not end may hold the agent's output open long after the agent has gone.
    readers_.start([this](const std::stop_token& stop) {
        if (agent_.wait(stop) && sleep_for(reading_the_rest, stop))
            inbox_.close();
    });
}

void Connection::read_messages(std::size_t longest, const std::stop_token& stop) {
    LineReader lines(agent_.output, longest);
    while (true) {
        auto line = lines.next(stop);
        // Like any other line that is no message, one too long to be one is passed over.
        if (!line && lines.passed_over_line())
            continue;
        if (!line || !*line)
            break;
        if (auto message = message_in(**line))
            inbox_.send(Incoming(std::in_place_type<Json>, std::move(*message)));
    }
    inbox_.close();
}

void Connection::read_errors(const std::stop_token& stop) {
    each_line(agent_.errors, stop, [&](std::string_view line) { errors_.lock()->add(line); });
    last_errors_.send(errors_.lock()->text());
    errors_ended_.request_stop();
}

Result<> Connection::send(Json message, const std::stop_token& stop) {
    message["jsonrpc"] = "2.0";
    return agent_.input.write(to_json_text(SortedJson(message)) + '\n', stop);
}

Result<int> Connection::request(std::string_view method, Json params, const std::stop_token& stop) {
    int id = ++requests_;
    TRY(send({{"id", id}, {"method", method}, {"params", std::move(params)}}, stop));
    return id;
}

Result<> Connection::notify(std::string_view method, Json params, const std::stop_token& stop) {
    return send({{"method", method}, {"params", std::move(params)}}, stop);
}

Result<> Connection::answer(const Json& id, Json result, const std::stop_token& stop) {
    return send({{"id", id}, {"result", std::move(result)}}, stop);
}

Result<> Connection::refuse(const Json& id, const std::stop_token& stop) {
    return send({{"id", id}, {"error", {{"code", -32601}, {"message", "Method not found"}}}}, stop);
}

std::optional<Incoming> Connection::receive(const std::stop_token& stop) {
    // An agent that never pauses must not outrun the token.
    return stop.stop_requested() ? std::nullopt : inbox_.receive(stop);
}

std::string lost_track_of(std::string_view name) {
    return fmt::format("Vesk lost track of what {} started; some of it may still be running", name);
}

Leftovers Connection::hang_up(const std::stop_token& stop) {
    agent_.input.close();
    // The agent's time to part and the grace of what it started run at once, not one after the other.
    agent_.part();
    if (!agent_.wait(TimeLimit(keeper::longest_end, stop).token())) {
        agent_.kill();
        if (!agent_.wait(TimeLimit(keeper::longest_end).token()))
            return {.lost_track = true};
    }
    auto account = agent_.read_account();
    return {.processes = std::move(account.left), .lost_track = account.lost_track};
}

Failure Connection::ended_early(std::string_view name, const std::stop_token& stop) {
    if (stop.stop_requested())
        return stopped();
    // A helper may hold the pipe, and the last words behind it, until the agent's keeper has ended it; the
    // keeper ends once that is done, and not before the agent itself.
    bool exited = agent_.wait(TimeLimit(keeper::longest_end, stop).token()).has_value();
    if (stop.stop_requested())
        return stopped();
    auto said =
        last_errors_.receive(TimeLimit(reading_the_rest, stop).token()).value_or(errors_.lock()->text());
    auto last_words = fmt::format("{}{}", said.empty() ? "" : ": ", said);
    if (!exited)
        return fail("{} closed its output without exiting{}", name, last_words);
    if (agent_.read_account().lost_track)
        return Failure(lost_track_of(name));
    return fail("{} exited unexpectedly{}", name, last_words);
}

} // namespace vesk_core::acp
