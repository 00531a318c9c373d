// The tools that drive the application's research browser, over the bridge.
#include "mcp/tools.hpp"
#include "model/wording.hpp"

namespace vesk_core::mcp::tool {
namespace {

namespace action = browse::action;
namespace reply = browse::reply;

Result<std::string> for_agent(const reply::Page& page) {
    return page.for_agent();
}

// Goes back as a success, so the agent reads the reason and carries on, unlike reply::Error below,
// which becomes a Failure.
Result<std::string> for_agent(const reply::Skipped& skipped) {
    return fmt::format(
        "The buyer didn't do this ({}). Carry on without it, and list it under what wasn't found.",
        skipped.reason);
}

Result<std::string> for_agent(const reply::Saved& saved) {
    return fmt::format("Saved {} ({}) to the home's files. Read it from {}", saved.name,
                       files::size_text(saved.size), saved.path);
}

Result<std::string> for_agent(const reply::Error& error) {
    return Failure(error.message);
}

// The tools below all end here. The client is dereferenced unchecked, which relies on Server::call
// refusing these tools unless `browse` has a value. A failed call returns through TRY; otherwise
// std::visit picks the for_agent overload for the type of the reply, so each type that a reply can
// hold needs one.
Result<std::string> perform(const Call& call, browse::Action action) {
    auto answer = TRY(call.server.browse->call(std::move(action), call.stop));
    return std::visit([](const auto& reply) { return for_agent(reply); }, answer);
}

Result<std::uint32_t> element_number(const Call& call) {
    return call.number<std::uint32_t>("ref", "an element number");
}

} // namespace

Result<std::string> browser_open(const Call& call) {
    auto url = TRY(call.required_text("url"));
    return perform(call, action::Open{url});
}

Result<std::string> browser_snapshot(const Call& call) {
    return perform(call, action::Snapshot{});
}

Result<std::string> browser_click(const Call& call) {
    auto ref = TRY(element_number(call));
    return perform(call, action::Click{ref});
}

Result<std::string> browser_fill(const Call& call) {
    auto ref = TRY(element_number(call));
    // Taken raw so that leading and trailing spaces reach the field, and so that an empty string
    // can be filled in; required_text would refuse it as missing.
    auto text = TRY(call.required_raw("text"));
    // A "submit" that is left out, or that isn't a boolean, counts as false.
    return perform(call, action::Fill{ref, text, member_as<bool>(call.arguments, "submit").value_or(false)});
}

Result<std::string> browser_back(const Call& call) {
    return perform(call, action::Back{});
}

Result<std::string> browser_ask_user(const Call& call) {
    auto ask = TRY(call.required_text("ask"));
    return perform(call, action::AskUser{ask});
}

Result<std::string> save_file(const Call& call) {
    auto url = TRY(call.required_text("url"));
    // The name is optional, and a blank one is passed on as none.
    return perform(call, action::SaveFile{url, call.text("name")});
}

} // namespace vesk_core::mcp::tool
