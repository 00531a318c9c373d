// What passes between a running agent and the user: its progress one way, their answers the other.
#pragma once

#include "support/record.hpp"
#include "support/text.hpp"

#include <variant>

namespace vesk_core::acp {

struct Status {
    static constexpr std::string_view type = "status";
    std::string text;

    VESK_RECORD(Status, text, type)
};

// The next piece of what the agent is writing.
struct Message {
    static constexpr std::string_view type = "message";
    std::string text;

    VESK_RECORD(Message, text, type)
};

struct Thought {
    static constexpr std::string_view type = "thought";
    std::string text;

    VESK_RECORD(Thought, text, type)
};

// A tool call, or news of one: what is absent has not changed.
struct Tool {
    static constexpr std::string_view type = "tool";
    std::string id;
    OptionalText title;
    OptionalText kind;
    OptionalText status;

    VESK_RECORD(Tool, id, kind, status, title, type)
};

struct PlanEntry {
    std::string content;
    std::string status;

    VESK_RECORD(PlanEntry, content, status)
};

struct Plan {
    static constexpr std::string_view type = "plan";
    std::vector<PlanEntry> entries;

    VESK_RECORD(Plan, entries, type)
};

struct PermissionOption {
    std::string id;
    std::string name;
    std::string kind; // allow_once, allow_always, reject_once or reject_always

    VESK_RECORD(PermissionOption, id, kind, name)
};

// The agent waits until an Answer names this request.
struct Permission {
    static constexpr std::string_view type = "permission";
    std::string request;
    std::string title;
    std::string kind;
    std::string detail; // the command, address or file in question
    std::vector<PermissionOption> options;

    VESK_RECORD(Permission, detail, kind, options, request, title, type)
};

struct PermissionDone {
    static constexpr std::string_view type = "permission_done";
    std::string request;

    VESK_RECORD(PermissionDone, request, type)
};

using Event = std::variant<Status, Message, Thought, Tool, Plan, Permission, PermissionDone>;

struct Answer {
    std::string request;
    OptionalText option; // none denies it
};

struct Cancel {};

using Control = std::variant<Answer, Cancel>;

} // namespace vesk_core::acp
