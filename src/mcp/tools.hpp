// What each tool does. They are thin: the database checks, de-duplicates and files what they hand it.
#pragma once

#include "mcp/server.hpp"

namespace vesk_core::mcp {

// One call of a tool. An argument of the wrong type counts as one that was left out.
struct Call {
    Server& server;
    const Json& arguments;
    std::string key; // the home, for the tools that are about one
    Seconds now = 0;
    std::stop_token stop;

    // Exactly as it was given.
    OptionalText raw(std::string_view name) const { return member_as<std::string>(arguments, name); }
    // Trimmed; a blank one is none.
    OptionalText text(std::string_view name) const { return non_blank(raw(name)); }
    Result<std::string> required_raw(std::string_view name) const { return required(raw(name), name); }
    Result<std::string> required_text(std::string_view name) const { return required(text(name), name); }

    // `meaning` tells the agent what it should have passed.
    template <std::integral T>
    Result<T> number(std::string_view name, std::string_view meaning) const {
        if (auto value = member_as<T>(arguments, name))
            return *value;
        return fail("missing \"{}\" ({})", name, meaning);
    }

private:
    static Result<std::string> required(OptionalText value, std::string_view name) {
        if (!value)
            return fail("missing \"{}\"", name);
        return std::move(*value);
    }
};

namespace tool {

// record_tools.cpp
Result<std::string> list_tracked(const Call& call);
Result<std::string> get_home(const Call& call);
Result<std::string> add_link(const Call& call);
Result<std::string> record_finding(const Call& call);
Result<std::string> update_finding(const Call& call);
Result<std::string> add_question(const Call& call);
Result<std::string> add_todo(const Call& call);
Result<std::string> answer_question(const Call& call);
Result<std::string> add_note(const Call& call);

// folder_tools.cpp
Result<std::string> blender(const Call& call);
Result<std::string> attach_file(const Call& call);

// browser_tools.cpp
Result<std::string> browser_open(const Call& call);
Result<std::string> browser_snapshot(const Call& call);
Result<std::string> browser_click(const Call& call);
Result<std::string> browser_fill(const Call& call);
Result<std::string> browser_back(const Call& call);
Result<std::string> browser_ask_user(const Call& call);
Result<std::string> save_file(const Call& call);

} // namespace tool
} // namespace vesk_core::mcp
