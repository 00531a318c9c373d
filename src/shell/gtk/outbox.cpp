#include "shell/gtk/outbox.hpp"

#include "shell/gtk/gui_thread.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/shell.hpp"
#include "support/guarded.hpp"

namespace vesk_core::shell {
namespace {

// Some events, and the reply that follows them if there is one yet.
struct Parcel {
    std::string events; // JSON pairs of a name and a payload, with commas between them
    std::function<void()> reply;
};

struct Outbox {
    std::vector<Parcel> parcels;
    int calls_unanswered = 0;

    Parcel& open_parcel() {
        return parcels.empty() || parcels.back().reply ? parcels.emplace_back() : parcels.back();
    }
};

Guarded<Outbox> outbox;

void deliver_all();

void deliver_events(const std::string& events) {
    ++outbox.lock()->calls_unanswered;
    // It also comes when the page has gone meanwhile.
    auto delivered = [](GAsyncResult*) {
        if (--outbox.lock()->calls_unanswered == 0)
            post(deliver_all);
    };
    // As an argument, the text is never read as script.
    auto* arguments = g_variant_new_parsed("{'events': <%s>}", ('[' + events + ']').c_str());
    webkit_web_view_call_async_javascript_function(WebWindow::find(main_label)->view(),
                                                   "window.shell?.deliver(events)", -1, arguments, nullptr,
                                                   nullptr, nullptr, on_done, then(delivered));
}

void deliver_all() {
    auto parcels = std::exchange(outbox.lock()->parcels, {});
    for (const auto& parcel : parcels) {
        if (!parcel.events.empty())
            deliver_events(parcel.events);
        if (parcel.reply)
            parcel.reply();
    }
}

} // namespace

void send_event(std::string_view event, std::string_view payload) {
    auto waiting = outbox.lock();
    if (waiting->parcels.empty() && waiting->calls_unanswered == 0)
        post(deliver_all);
    auto& events = waiting->open_parcel().events;
    events += fmt::format("{}[{},{}]", events.empty() ? "" : ",", to_json_text(event), payload);
}

void send_reply(std::function<void()> job) {
    outbox.lock()->open_parcel().reply = std::move(job);
    post(deliver_all);
}

} // namespace vesk_core::shell
