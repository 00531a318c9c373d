// What is said to open a session and to choose its mode and model.
#pragma once

#include "agents/acp/run.hpp"
#include "support/json.hpp"

namespace vesk_core::acp {

struct Request {
    std::string_view method;
    Json params;
};

// `initialized` is the agent's answer to `initialize`.
Request new_session(const Assignment& assignment, const Json& initialized);

// `session` is its answer to `session/new`. None when it does not offer that choice.
std::optional<Request> select_mode(const Json& session, std::string_view mode);
std::optional<Request> select_model(const Json& session, std::string_view model);

} // namespace vesk_core::acp
