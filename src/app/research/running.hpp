// The research runs that are going, at most one for each home, and the traffic between them and the page.
#pragma once

#include "agents/acp/events.hpp"
#include "app/core.hpp"
#include "support/channel.hpp"
#include "support/guarded.hpp"
#include "support/sqlite.hpp"

#include <map>

namespace vesk_app_lib {

struct RunningRun {
    std::string key;
    Id thread = 0; // that it posts to

    VESK_RECORD(RunningRun, key, thread)
};

// Safe to share between threads.
class RunningRuns {
public:
    using Controls = std::shared_ptr<Channel<acp::Control>>;

    // Gives the channel on which the run hears from the user.
    Result<Controls> add(const std::string& key, Id thread);
    void remove(const std::string& key);
    std::vector<RunningRun> list();

    Result<> control(const std::string& key, acp::Control control);

    // Sends a run's event to the page.
    void report(const std::string& key, const acp::Event& event);
    // Sends once more each request that still waits for an answer.
    void repeat_permission_requests();

private:
    struct Entry {
        Controls controls;
        Id thread = 0;
        std::vector<acp::Permission> waiting;
    };

    Guarded<std::map<std::string, Entry>> runs_;
};

} // namespace vesk_app_lib
