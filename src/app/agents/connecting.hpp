// The agents that are being connected right now, each with the means to stop that.
#pragma once

#include "app/core.hpp"
#include "support/guarded.hpp"

#include <map>
#include <stop_token>

namespace vesk_app_lib {

class Connecting {
public:
    // False when that agent is being connected already.
    bool begin(const std::string& agent, const std::stop_source& connection) {
        return connections_.lock()->try_emplace(agent, connection).second;
    }

    // A connection that was stopped may have been followed by another by now, which stays.
    void end(const std::stop_source& connection) {
        std::erase_if(*connections_.lock(), [&](const auto& entry) { return entry.second == connection; });
    }

    // The agent can be connected again at once.
    void cancel(const std::string& agent) {
        if (auto entry = connections_.lock()->extract(agent))
            entry.mapped().request_stop();
    }

private:
    Guarded<std::map<std::string, std::stop_source>> connections_;
};

} // namespace vesk_app_lib
