// The agents that Settings has started right now, to check them or to sign the user in. Two processes of one
// agent may not share the state that it keeps for its user, so a research run of that agent waits for them,
// a sign-in waits for every other, and a check for a sign-in: two first starts on a fresh state folder break
// it for good. Checks go side by side.
#pragma once

#include "app/core.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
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

    // Holds the agent beside other checks once no sign-in has it; none when the token fires first.
    [[nodiscard]] std::optional<Hold> hold(const std::string& agent, const std::stop_token& stop) {
        return hold_when(agent, stop, false);
    }

    // Holds the agent once nothing else has it, for a sign-in; none when the token fires first.
    [[nodiscard]] std::optional<Hold> hold_alone(const std::string& agent, const std::stop_token& stop) {
        return hold_when(agent, stop, true);
    }

    bool busy(const std::string& agent) {
        std::lock_guard lock(mutex_);
        return agents_.contains(agent);
    }

    // Fires once nothing checks the agent any more: at once when nothing does.
    std::stop_token over(const std::string& agent) {
        std::lock_guard lock(mutex_);
        if (auto found = agents_.find(agent); found != agents_.end())
            return found->second.over.get_token();
        std::stop_source none;
        none.request_stop();
        return none.get_token();
    }

private:
    struct Entry {
        int holds = 0;
        bool alone = false;
        std::stop_source over;
    };

    std::optional<Hold> hold_when(const std::string& agent, const std::stop_token& stop, bool alone) {
        std::unique_lock lock(mutex_);
        auto free = [&] {
            auto found = agents_.find(agent);
            return found == agents_.end() || (!alone && !found->second.alone);
        };
        if (!released_.wait(lock, stop, free))
            return std::nullopt;
        auto& entry = agents_[agent];
        ++entry.holds;
        entry.alone = alone;
        return std::optional<Hold>(std::in_place, *this, agent);
    }

    void release(const std::string& agent) {
        std::lock_guard lock(mutex_);
        auto found = agents_.find(agent);
        if (--found->second.holds > 0)
            return;
        found->second.over.request_stop();
        agents_.erase(found);
        released_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable_any released_;
    std::map<std::string, Entry> agents_;
};

} // namespace vesk_app_lib
