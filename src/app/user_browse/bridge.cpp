/*
 * Gives each research run a token and passes on the requests that come with it. register_run adds
 * the run to the table and wakes the thread that measures sites' storage; `act` finds the run by
 * its token for each request, and unregister takes it out, stops its waits and destroys its
 * window. Loops go over a copy of the table, so its lock is free while they work, and the shared
 * pointers keep a run alive that is unregistered meanwhile.
 */
#include "app/user_browse/bridge.hpp"

#include "app/user_browse/actions.hpp"
#include "shell/research_store.hpp"
#include "support/tasks.hpp"

#include <sys/random.h>

namespace vesk_app_lib::user_browse {
namespace {

using namespace std::chrono_literals;
namespace store = shell::research_store;

constexpr std::string_view label_prefix = "browse-";
// Measuring costs a walk of a few folders, and a page may write a few hundred megabytes a second.
constexpr auto between_measures = 100ms;
constexpr auto time_to_forget = 10s;

// Each of the 16 bytes becomes two hex digits, so a token has 32 characters: the bytes 10 and 255
// give "0aff".
Result<std::string> random_token() {
    unsigned char bytes[16];
    if (getentropy(bytes, sizeof bytes) != 0)
        return system_failure();
    return fmt::format("{:02x}", fmt::join(bytes, ""));
}

} // namespace

// The bridge is made on the heap and must not move, since its server and its measuring thread hold
// `this`.
Result<std::unique_ptr<Bridge>> Bridge::start(Guarded<Db>& db, const Paths& paths) {
    auto listener = TRY(Listener::open().context("browse bridge"));
    return std::make_unique<Bridge>(std::move(listener), db, paths);
}

Bridge::Bridge(Listener listener, Guarded<Db>& db, Paths paths)
    : db_(db), paths_(std::move(paths)), server_(std::move(listener), std::bind_front(&Bridge::act, this)) {}

Bridge::~Bridge() {
    for (const auto& [token, run] : runs_.copy())
        run->ended.request_stop();
}

Result<std::string> Bridge::register_run(std::string key, Id thread, std::optional<Id> project) {
    auto token = TRY(random_token().context("browse bridge"));
    auto run = std::make_shared<Run>();
    run->key = std::move(key);
    run->thread = thread;
    run->project = project;
    run->label = fmt::format("{}{}", label_prefix, next_window_++);
    runs_.lock()->emplace(token, std::move(run));
    // The measuring thread checks the table under this lock before it sleeps. Notifying without
    // the lock could fall between that check and the sleep, and the new run would go unmeasured.
    std::scoped_lock lock(run_added_lock_);
    run_added_.notify_all();
    return token;
}

void Bridge::unregister(const std::string& token) {
    auto entry = runs_.lock()->extract(token);
    if (!entry)
        return;
    // The stop comes before the search for the window. open_window looks for it after opening, so
    // a window that opens during this call is destroyed by one side or the other.
    entry.mapped()->ended.request_stop();
    if (auto window = shell::Window::find(entry.mapped()->label))
        window->destroy();
    // Another run's pages may still need theirs. What is left when the application ends goes at the next
    // start.
    if (runs_.lock()->empty())
        ignore(store::forget_all(TimeLimit(time_to_forget).token()));
}

Result<> Bridge::show(std::string_view request) {
    auto window = shell::Window::find(request);
    // The prefix keeps this from raising a window of the application that belongs to no run.
    if (!window || !request.starts_with(label_prefix))
        return fail("the browser window is closed");
    window->present();
    return {};
}

Result<> Bridge::answer(std::string_view request, bool done) {
    for (const auto& [token, run] : runs_.copy())
        if (run->label == request && run->ask.answer(done ? Answer::done : Answer::skipped))
            return {};
    return fail("the agent isn't waiting on that anymore");
}

void Bridge::repeat_events() {
    for (const auto& [token, run] : runs_.copy()) {
        if (shell::Window::find(run->label))
            announce_window(*run);
        run->ask.show_again();
    }
}

void Bridge::keep_sites_in_bounds(const std::stop_token& stop) {
    auto runs_go = [this] { return !runs_.lock()->empty(); };
    while (sleep_for(between_measures, stop)) {
        // False comes back only when the bridge stops while no run goes. The lock ends with this
        // statement, so register_run doesn't wait for the measuring.
        if (std::unique_lock lock(run_added_lock_); !run_added_.wait(lock, stop, runs_go))
            return;
        auto measure = store::measure();
        auto left = measure.in_all;
        bool still_over = false;
        std::vector<std::string> forgotten;
        for (const auto& site : measure.sites) {
            // Sites go in the order measured until the rest fits. With bounds of 10 a site and 25
            // in all, sites of 9, 9 and 12 make 30: the first goes and leaves 21, the second
            // stays, and the third goes for its own size.
            if (site.bytes <= store::most_by_a_site && left <= store::most_in_all)
                continue;
            if (store::forget(site.name, stop)) {
                forgotten.push_back(site.name);
                left -= site.bytes;
            } else {
                still_over = true;
            }
        }
        // What no site's name covers, such as service workers or a site that WebKit groups otherwise, goes
        // with everything else, and the agents are told of that alone.
        if ((still_over || left > store::most_in_all) && store::forget_all(stop)) {
            for (const auto& [token, run] : runs_.copy())
                note(*run, "all_storage", "");
            continue;
        }
        // Also reached when forget_all failed, so that the agents still hear of the sites that did
        // go.
        for (const auto& [token, run] : runs_.copy())
            for (const auto& site : forgotten)
                note(*run, "storage", site);
    }
}

Result<browse::Reply> Bridge::act(const browse::Request& request, const Descriptor& connection) {
    auto runs = runs_.copy();
    if (auto found = runs.find(request.token); found != runs.end()) {
        auto reply = perform(request.action, {found->second, connection, db_, paths_});
        // A reply that succeeded is passed on even if the run has just ended; a failure after the
        // end gives way to the plainer message below.
        if (reply || !found->second->ended.stop_requested())
            return reply;
    }
    return fail("this research run has ended");
}

} // namespace vesk_app_lib::user_browse
