#include "agents/acp/connection.hpp"

#include "agents/acp/output_tail.hpp"
#include "model/version.hpp"

namespace vesk_core::acp {
namespace {

constexpr std::size_t error_lines_kept = 8;
constexpr auto parting_time = std::chrono::seconds(2);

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

Connection::Connection(Child agent, std::size_t longest) : agent_(std::move(agent)) {
    readers_.start([this, longest](const std::stop_token& stop) { read_messages(longest, stop); });
    readers_.start([this](const std::stop_token& stop) { read_errors(stop); });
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
    OutputTail tail(error_lines_kept);
    each_line(agent_.errors, stop, [&](std::string_view line) { tail.add(line); });
    last_errors_.send(tail.text());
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

std::optional<Connection::Incoming> Connection::receive(const std::stop_token& stop) {
    // An agent that never pauses must not outrun the token.
    return stop.stop_requested() ? std::nullopt : inbox_.receive(stop);
}

void Connection::hang_up(const std::stop_token& stop) {
    agent_.input.close();
    ignore(agent_.wait(TimeLimit(parting_time, stop).token()));
}

Failure Connection::ended_early(std::string_view name, const std::stop_token& stop) {
    if (stop.stop_requested())
        return stopped();
    auto said = last_errors_.receive(TimeLimit(parting_time, stop).token()).value_or("");
    return fail("{} exited unexpectedly{}{}", name, said.empty() ? "" : ": ", said);
}

} // namespace vesk_core::acp
