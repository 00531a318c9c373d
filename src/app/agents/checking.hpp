// The agents that Settings has started right now, to check them or to sign the user in. Two processes of one
// agent may not share the state that it keeps for its user, so a research run of that agent waits for them,
// and so does a sign-in: two first starts on a fresh state folder break it for good.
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

    [[nodiscard]] Hold hold(const std::string& agent) {
        std::lock_guard lock(mutex_);
        ++agents_[agent].holds;
        return {*this, agent};
    }

    // Holds the agent once nothing else checks it; none when the token fires first.
    [[nodiscard]] std::optional<Hold> hold_alone(const std::string& agent, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        if (!released_.wait(lock, stop, [&] { return !agents_.contains(agent); }))
            return std::nullopt;
        ++agents_[agent].holds;
        return std::optional<Hold>(std::in_place, *this, agent);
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
        std::stop_source over;
    };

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
