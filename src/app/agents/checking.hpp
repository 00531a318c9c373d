// The agents that Settings has started right now, to check them or to sign the user in. Two processes of one
// agent may not share the state that it keeps for its user, so a research run of that agent waits for them.
#pragma once

#include "app/core.hpp"
#include "support/guarded.hpp"

#include <map>
#include <stop_token>

namespace vesk_app_lib {

class Checking {
public:
    // While it lives, the agent counts as being checked.
    class Hold {
    public:
        Hold(Checking& checking, std::string agent) : checking_(&checking), agent_(std::move(agent)) {}
        Hold(Hold&& other) noexcept
            : checking_(std::exchange(other.checking_, nullptr)), agent_(std::move(other.agent_)) {}
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (checking_)
                checking_->release(agent_);
        }

    private:
        Checking* checking_;
        std::string agent_;
    };

    [[nodiscard]] Hold hold(const std::string& agent) {
        ++(*agents_.lock())[agent].holds;
        return {*this, agent};
    }

    // Fires once nothing checks the agent any more: at once when nothing does.
    std::stop_token over(const std::string& agent) {
        auto agents = agents_.lock();
        if (auto found = agents->find(agent); found != agents->end())
            return found->second.over.get_token();
        std::stop_source none;
        none.request_stop();
        return none.get_token();
    }

private:
    struct Entry {
        int holds = 0;
        std::stop_source over;
    };

    void release(const std::string& agent) {
        auto agents = agents_.lock();
        auto found = agents->find(agent);
        if (--found->second.holds > 0)
            return;
        found->second.over.request_stop();
        agents->erase(found);
    }

    Guarded<std::map<std::string, Entry>> agents_;
};

} // namespace vesk_app_lib
