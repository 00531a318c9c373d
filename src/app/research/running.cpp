/*
 * Keeps a locked map from a home's key to the run going there, and carries traffic both ways.
 * Controls reach a run through the channel in its entry, while the run's events go out to the page
 * as "research-event" messages that carry the key. A key comes in through add and has to leave
 * through remove before that home can be researched again. Permission requests also stay in the
 * entry until their end is reported, so that they can be sent again.
 */
#include "app/research/running.hpp"

#include "shell/shell.hpp"

namespace vesk_app_lib {
namespace {

template <class Event>
struct ResearchEvent {
    Event event;
    std::string key;

    VESK_RECORD(ResearchEvent, event, key)
};

template <class Event>
void emit(const std::string& key, const Event& event) {
    shell::emit("research-event", ResearchEvent<Event>{event, key});
}

} // namespace

Result<RunningRuns::Controls> RunningRuns::add(const std::string& key, Id thread) {
    auto controls = std::make_shared<Channel<acp::Control>>();
    // An entry that exists is left untouched by try_emplace, so a second start on the same key
    // fails while the first run keeps its own channel.
    if (!runs_.lock()->try_emplace(key, Entry{controls, thread}).second)
        return fail("this home is already being researched");
    return controls;
}

void RunningRuns::remove(const std::string& key) {
    runs_.lock()->erase(key);
}

std::vector<RunningRun> RunningRuns::list() {
    std::vector<RunningRun> running;
    auto runs = runs_.lock();
    for (const auto& [key, run] : *runs)
        running.push_back({key, run.thread});
    return running;
}

Result<> RunningRuns::control(const std::string& key, acp::Control control) {
    auto runs = runs_.lock();
    auto found = runs->find(key);
    if (found == runs->end())
        return fail("that research run has already finished");
    found->second.controls->send(std::move(control));
    return {};
}

void RunningRuns::report(const std::string& key, const acp::Event& event) {
    // The waiting list changes before the event goes out. A request is listed by the time the page
    // hears of it, and is off the list before the news of its end, which
    // repeat_permission_requests relies on. For these two events the key must still be in the map,
    // as at() throws for an unknown one.
    if (const auto* asked = std::get_if<acp::Permission>(&event))
        runs_.lock()->at(key).waiting.push_back(*asked);
    if (const auto* done = std::get_if<acp::PermissionDone>(&event))
        std::erase_if(runs_.lock()->at(key).waiting,
                      [&](auto& asked) { return asked.request == done->request; });
    std::visit([&](const auto& record) { emit(key, record); }, event);
}

void RunningRuns::repeat_permission_requests() {
    // Under the lock, so that no request is repeated after the news of its end.
    auto runs = runs_.lock();
    for (const auto& [key, run] : *runs)
        for (const auto& asked : run.waiting)
            emit(key, asked);
}

} // namespace vesk_app_lib
