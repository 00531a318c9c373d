// The research browser: a visible window for each research run, which the run's agent drives through its tool
// server and in which the user can be asked to step in. A token that lasts for one run ties the two together.
#pragma once

#include "app/core.hpp"
#include "browse/server.hpp"
#include "model/paths.hpp"
#include "store/db.hpp"
#include "support/guarded.hpp"

#include <condition_variable>
#include <map>
#include <thread>

namespace vesk_app_lib::user_browse {

struct Run;

// Safe to share between threads.
class Bridge {
public:
    // The database must outlive the bridge.
    static Result<std::unique_ptr<Bridge>> start(Guarded<Db>& db, const Paths& paths);

    Bridge(Listener listener, Guarded<Db>& db, Paths paths);
    ~Bridge();

    // With a token, what a tool server needs to find its window (browse::address_variable).
    const std::string& addr() const { return server_.address(); }

    // Gives the run's token. Files that the agent saves go to the home `key`, into the topic `thread`.
    Result<std::string> register_run(std::string key, Id thread, std::optional<Id> project);
    // Closes the run's window and ends whatever its agent is waiting for. The last run to end takes with it
    // all that research sites stored but their cookies.
    void unregister(const std::string& token);

    // `request` is the label of a research window, as its events give it.
    Result<> show(std::string_view request);
    Result<> answer(std::string_view request, bool done);
    // Tells a page that was loaded afresh which windows are open, and what their agents are waiting for.
    void repeat_events();

private:
    Result<browse::Reply> act(const browse::Request& request, const Descriptor& connection);
    // While runs go, removes what a site stored once it passes its bound, or all sites theirs, and tells the
    // runs' agents.
    void keep_sites_in_bounds(const std::stop_token& stop);

    Guarded<Db>& db_;
    Paths paths_;
    Guarded<std::map<std::string, std::shared_ptr<Run>>> runs_; // by token
    std::atomic<std::uint64_t> next_window_ = 1;
    // Wakes the measuring of sites' storage, which sleeps while no run goes.
    std::mutex run_added_lock_;
    std::condition_variable_any run_added_;
    std::jthread bounds_{[this](const std::stop_token& stop) { keep_sites_in_bounds(stop); }};
    browse::Server server_; // last, so that its threads end first
};

} // namespace vesk_app_lib::user_browse
