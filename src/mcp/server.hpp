// The tool server: the Model Context Protocol on standard input and output, one request at a time.
#pragma once

#include "browse/client.hpp"
#include "model/paths.hpp"
#include "store/db.hpp"
#include "support/json.hpp"

#include <span>

namespace vesk_core::mcp {

struct Server {
    Db db;
    Paths paths;
    OptionalText listing; // the one home it is bound to; without it, the tools name their home
    std::string author = "mcp";
    std::optional<Id> thread; // where what the tools add is filed
    std::optional<Id> project;
    std::optional<browse::Client> browse;

    // From the options --listing, --author, --thread and --project, and from the environment.
    static Result<Server> open(std::span<const std::string> arguments);

    // The reply to one JSON-RPC message; none to a notification.
    std::optional<SortedJson> handle_line(std::string_view line, const std::stop_token& stop = {});

    // The catalogue of the tools that this server offers.
    SortedJson tools() const;
    // The result and the error are both written to the agent.
    Result<std::string> call(std::string_view name, const Json& arguments, const std::stop_token& stop = {});
};

// `vesk-app mcp`: serves until its input ends.
Result<> serve_mcp(std::span<const std::string> arguments);

} // namespace vesk_core::mcp
