// Which tools a server offers. What the agent is told about each stands in resources/tools.json.
#include "embedded/resources.hpp"
#include "mcp/tools.hpp"
#include "model/finding.hpp"

namespace vesk_core::mcp {
namespace {

// The two home values exclude each other: for_one_home needs `listing` to be set,
// for_tracked_homes needs it unset. with_browser looks only at `browse`, so those tools can be
// offered in either case.
enum class Offered { always, for_one_home, for_tracked_homes, with_browser };

// A tool about a home takes the argument "key", unless the server is bound to one.
enum class About { a_home, something_else };

// The name does double duty: call() matches it against what the agent asks for, and tools() looks
// up the entry of that name in the descriptions, so the two must be spelled alike.
struct Tool {
    std::string_view name;
    Result<std::string> (*run)(const Call&);
    Offered offered;
    About about = About::something_else;
};

// In the order in which they are listed.
constexpr Tool all_tools[] = {
    {"list_tracked", tool::list_tracked, Offered::for_tracked_homes},
    {"get_home", tool::get_home, Offered::always, About::a_home},
    {"add_link", tool::add_link, Offered::always, About::a_home},
    {"record_finding", tool::record_finding, Offered::always, About::a_home},
    {"update_finding", tool::update_finding, Offered::always},
    {"add_question", tool::add_question, Offered::always, About::a_home},
    {"add_todo", tool::add_todo, Offered::always, About::a_home},
    {"answer_question", tool::answer_question, Offered::always},
    {"blender", tool::blender, Offered::for_one_home, About::a_home},
    {"attach_file", tool::attach_file, Offered::for_one_home, About::a_home},
    {"browser_open", tool::browser_open, Offered::with_browser},
    {"browser_snapshot", tool::browser_snapshot, Offered::with_browser},
    {"browser_click", tool::browser_click, Offered::with_browser},
    {"browser_fill", tool::browser_fill, Offered::with_browser},
    {"browser_back", tool::browser_back, Offered::with_browser},
    {"browser_ask_user", tool::browser_ask_user, Offered::with_browser},
    {"save_file", tool::save_file, Offered::with_browser},
    {"add_note", tool::add_note, Offered::for_tracked_homes, About::a_home},
};

// Both the list and the call go through this, so a tool that isn't listed can't be called either.
// The last line refuses just the one value that is at odds with the binding: with `listing` set,
// list_tracked is for_tracked_homes and is refused, while `always` and for_one_home differ from it
// and pass.
bool offers(const Server& server, const Tool& tool) {
    if (tool.offered == Offered::with_browser)
        return server.browse.has_value();
    return tool.offered != (server.listing ? Offered::for_tracked_homes : Offered::for_one_home);
}

// The topics and severities come from the tables that the database checks findings against.
SortedJson descriptions() {
    auto tools = from_json_text<SortedJson>(embedded::resources::tools_json()).take();
    auto& topic = tools["record_finding"]["properties"]["topic"];
    std::vector<std::string> glosses;
    for (auto [name, label] : TOPICS) {
        topic["enum"].push_back(name);
        glosses.push_back(fmt::format("{}: {}", name, label));
    }
    // One text for the whole argument, ending in "hoa: HOA; other: Anything else", since the enum
    // can hold only the bare names.
    topic["description"] = join(glosses, "; ");
    for (const char* name : {"record_finding", "update_finding"})
        tools[name]["properties"]["severity"]["enum"] = SEVERITIES;
    return tools;
}

void add_key_argument(SortedJson& schema) {
    schema["properties"]["key"] = {
        {"type", "string"},
        {"description", "The home's key, or any unique part of it such as the street address."},
    };
    // The list must already be in the schema, even if empty: nlohmann's insert throws on anything
    // but an array. A new tool about a home therefore needs "required" in its entry.
    schema["required"].insert(schema["required"].begin(), "key");
}

// A bound server never looks at a "key" that the agent passes, so the agent can't reach another
// home through it. Otherwise "key" is required, and resolve_key turns it into the full key or
// fails.
Result<std::string> home_key_of(const Call& call) {
    if (call.server.listing)
        return *call.server.listing;
    return call.server.db.resolve_key(TRY(call.required_raw("key")));
}

} // namespace

SortedJson Server::tools() const {
    // Built once, at the first call, and shared by every server in the process. The loop below
    // edits copies of its entries, so a "key" added for an unbound server doesn't show up in later
    // lists.
    static const SortedJson described = descriptions();
    auto listed = SortedJson::array();
    for (const auto& tool : all_tools) {
        if (!offers(*this, tool))
            continue;
        auto schema = member(described, tool.name);
        // The entry keeps the tool's description among the schema's members; the protocol wants it
        // beside inputSchema, so it's taken out here and erased below.
        auto description = std::move(schema["description"]);
        schema.erase("description");
        schema["type"] = "object";
        if (tool.about == About::a_home && !listing)
            add_key_argument(schema);
        listed.push_back({{"name", tool.name}, {"description", description}, {"inputSchema", schema}});
    }
    return listed;
}

Result<std::string> Server::call(std::string_view name, const Json& arguments, const std::stop_token& stop) {
    const auto* tool = std::ranges::find(all_tools, name, &Tool::name);
    // A tool that exists but isn't offered gets the same answer as a name that doesn't exist.
    if (tool == std::end(all_tools) || !offers(*this, *tool))
        return fail("unknown tool: {}", name);
    Call call{.server = *this, .arguments = arguments, .now = unix_now(), .stop = stop};
    // Resolved before the tool runs, so a tool marked a_home can rely on call.key, and a key that
    // can't be resolved stops the call here. For the other tools it stays empty.
    if (tool->about == About::a_home)
        call.key = TRY(home_key_of(call));
    return tool->run(call);
}

} // namespace vesk_core::mcp
