// Where an agent's browser tool call takes effect. The errors are written to the agent.
#pragma once

#include "app/user_browse/window.hpp"
#include "browse/protocol.hpp"
#include "model/paths.hpp"
#include "store/db.hpp"

namespace vesk_app_lib::user_browse {

struct Context {
    std::shared_ptr<Run> run;
    const Descriptor& connection; // to the agent's tool server
    Guarded<Db>& db;
    const Paths& paths;

    std::stop_token stop() const { return run->ended.get_token(); }
};

Result<browse::Reply> perform(const browse::Action& action, const Context& context);

} // namespace vesk_app_lib::user_browse
