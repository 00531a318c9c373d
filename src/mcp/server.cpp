/*
 * Answers JSON-RPC messages, one to a line, until the input ends. serve_mcp ties the process to
 * its parent, Server::open builds the state from the options, and serve then reads a line, hands
 * it to handle_line and writes the reply. A tool's failure goes back inside a result and a
 * protocol failure as a JSON-RPC error, so neither ends the loop; a failed read or write, or a
 * line that isn't UTF-8, does. The stop token that watches the agent is passed through handle_line
 * into each tool call.
 */
#include "mcp/server.hpp"

#include "model/project.hpp"
#include "model/version.hpp"
#include "support/hang_up.hpp"
#include "support/process.hpp"

#include <unistd.h>

#include <csignal>

namespace vesk_core::mcp {
namespace {

// JSON-RPC 2.0 fixes both codes.
constexpr int parse_error = -32700;
constexpr int method_not_found = -32601;
constexpr std::string_view default_protocol_version = "2025-06-18";

// The value is whatever follows the first match, even another option: in `--thread --project 7`
// the thread is "--project", which id_option then refuses. A name that comes last has no value and
// counts as left out.
OptionalText option(std::span<const std::string> arguments, std::string_view name) {
    auto found = std::ranges::find(arguments, name);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return std::nullopt;
    return lossy_utf8(*std::next(found));
}

// An option that is left out gives an empty id and no error; only a value that isn't an integer
// fails. `--thread 12` gives 12, `--thread roof` is refused.
Result<std::optional<Id>> id_option(std::span<const std::string> arguments, std::string_view name,
                                    std::string_view of) {
    auto text = option(arguments, name);
    auto id = text ? parse_integer(*text) : std::nullopt;
    if (text && !id)
        return fail("{} takes a {}'s id, not {}", name, of, in_quotes(*text));
    return id;
}

// A run in a project's notes is bound to them as another run is to its home.
Result<std::string> resolve_listing(Db& db, std::string_view text) {
    // The project is looked up so that a number without a project fails at the start, not in the
    // first tool call.
    if (auto project = projects::of_notes_key(trim(text)))
        return projects::notes_key(TRY(db.project(*project)).id);
    return db.resolve_key(text);
}

// Built member by member, as every reply is: from nested lists, nlohmann first makes each member an array of
// two and then moves it.
SortedJson reply(const SortedJson& id) {
    SortedJson reply;
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    return reply;
}

SortedJson ok(const SortedJson& id, SortedJson result) {
    auto ok = reply(id);
    ok["result"] = std::move(result);
    return ok;
}

SortedJson error(const SortedJson& id, int code, const std::string& message) {
    auto error = reply(id);
    auto& about = error["error"];
    about["code"] = code;
    about["message"] = message;
    return error;
}

SortedJson initialize(const Server& server, const Json& params) {
    // The client's version is echoed as it stands, whichever it is; the default serves only a
    // client that sends none.
    auto version = member_as<std::string>(params, "protocolVersion");
    return {
        {"protocolVersion", version ? *version : default_protocol_version},
        {"capabilities", {{"tools", SortedJson::object()}}},
        {"serverInfo", {{"name", "vesk"}, {"version", core_version}}},
        {"instructions", server.listing
                             ? "Tools for the one home being researched: read what's known about it, record "
                               "findings and questions, and save links to useful sources."
                             : "Tools for the user's tracked homes in Vesk: list them, read one, and add "
                               "notes, links, findings, questions, and to-dos."},
    };
}

// A tool that fails is a result like any other, so that the agent gets to read why.
SortedJson tool_result(const Result<std::string>& outcome) {
    SortedJson text;
    text["type"] = "text";
    text["text"] = outcome ? *outcome : outcome.error();
    SortedJson result;
    result["content"].push_back(std::move(text));
    if (!outcome)
        result["isError"] = true;
    return result;
}

Result<> serve(Server& server) {
    // Writing to a pipe whose reader has gone would otherwise kill the process with SIGPIPE.
    // Ignored, it makes the write fail, and that error leaves the loop through TRY.
    std::signal(SIGPIPE, SIG_IGN);
    Descriptor input(STDIN_FILENO);
    Descriptor output(STDOUT_FILENO);
    // An agent that is killed must not leave us and Blender working for another ten minutes.
    UntilHangUp agent(output, UntilHangUp::Sign::closed);

    LineReader lines(input);
    while (auto line = TRY(lines.next())) {
        if (!is_utf8(*line))
            return fail("stream did not contain valid UTF-8");
        if (trim(*line).empty())
            continue;
        // A notification gets no reply, so nothing is written for it. The newline is what ends a
        // message for the reader.
        if (auto reply = server.handle_line(*line, agent.token()))
            TRY(output.write(to_json_text(*reply) + '\n'));
    }
    return {};
}

} // namespace

Result<Server> Server::open(std::span<const std::string> arguments) {
    auto paths = TRY(Paths::standard());
    auto db = TRY(Db::open(paths.database()));
    // The database's path had to be read from `paths` above, before it's moved into the server
    // here.
    Server server{.db = std::move(db), .paths = std::move(paths), .browse = browse::Client::from_env()};

    if (auto listing = option(arguments, "--listing"))
        server.listing = TRY(resolve_listing(server.db, *listing));
    server.author = option(arguments, "--author").value_or(server.author);
    server.thread = TRY(id_option(arguments, "--thread", "topic"));
    server.project = TRY(id_option(arguments, "--project", "project"));
    // A topic is checked against the home only when there is one; an unbound server takes the id
    // as given.
    if (server.listing)
        TRY(server.db.check_thread(*server.listing, server.thread));
    return server;
}

std::optional<SortedJson> Server::handle_line(std::string_view line, const std::stop_token& stop) {
    auto message = parse_json(line);
    // The id can't be read from a line that doesn't parse, so the reply carries null, as JSON-RPC
    // asks.
    if (!message)
        return error(nullptr, parse_error, "parse error: " + message.error());
    // Without an id it's a notification and is dropped unread, even if its method is tools/call.
    // An array or a bare value has no "id" either and ends here too.
    if (!message->contains("id"))
        return std::nullopt;

    // Kept as JSON rather than text, so that 7 goes back as 7 and "7" as "7"; the client matches
    // replies by it.
    auto id = member_as<SortedJson>(*message, "id").value_or(nullptr);
    auto method = text_of(member(*message, "method"));
    const auto& params = member(*message, "params");
    if (method == "ping")
        return ok(id, SortedJson::object());
    if (method == "initialize")
        return ok(id, initialize(*this, params));
    if (method == "tools/list")
        return ok(id, {{"tools", tools()}});
    if (method == "tools/call")
        return ok(id, tool_result(call(text_of(member(params, "name")), member(params, "arguments"), stop)));
    return error(id, method_not_found, fmt::format("method not found: {}", method));
}

Result<> serve_mcp(std::span<const std::string> arguments) {
    // An agent that dies must not leave us and Blender working, even when another holds our input open.
    TRY(end_with_parent());
    auto server = TRY(Server::open(arguments));
    return serve(server).context("mcp");
}

} // namespace vesk_core::mcp
