#include "shell/gtk/outbox.hpp"

#include "shell/gtk/gui_thread.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/shell.hpp"

#include <condition_variable>

namespace vesk_core::shell {
namespace {

// A thread that sends faster than the page reads is held back, or every reply would wait behind its whole
// burst. The pause is short, because a page that shows a prompt reads nothing at all.
constexpr std::size_t events_before_pause = 64;
constexpr auto longest_pause = std::chrono::milliseconds(20);

// Some events, and the reply that follows them if there is one yet.
struct Parcel {
    std::string events; // JSON pairs of a name and a payload, with commas between them
    std::function<void()> reply;
};

// `done` is also called when the page has gone meanwhile.
void call_page(const std::string& events, std::function<void(GAsyncResult*)> done) {
    // As an argument, the text is never read as script.
    auto* arguments = g_variant_new_parsed("{'events': <%s>}", ('[' + events + ']').c_str());
    webkit_web_view_call_async_javascript_function(WebWindow::find(main_label)->view(),
                                                   "window.shell?.deliver(events)", -1, arguments, nullptr,
                                                   nullptr, nullptr, on_done, then(std::move(done)));
}

class Outbox {
public:
    void add_event(std::string_view event, std::string_view payload) {
        std::unique_lock lock(mutex_);
        if (parcels_.empty() && calls_unanswered_ == 0)
            post([this] { deliver(); });
        auto& events = open_parcel().events;
        events += fmt::format("{}[{},{}]", events.empty() ? "" : ",", to_json_text(event), payload);

        if (++events_waiting_ % events_before_pause == 0 && !g_main_context_is_owner(nullptr))
            collected_.wait_for(lock, longest_pause, [this] { return events_waiting_ == 0; });
    }

    void add_reply(std::function<void()> reply) {
        std::lock_guard lock(mutex_);
        open_parcel().reply = std::move(reply);
        post([this] { deliver(); });
    }

private:
    Parcel& open_parcel() {
        return parcels_.empty() || parcels_.back().reply ? parcels_.emplace_back() : parcels_.back();
    }

    std::vector<Parcel> collect() {
        std::lock_guard lock(mutex_);
        events_waiting_ = 0;
        collected_.notify_all();
        calls_unanswered_ +=
            std::ranges::count_if(parcels_, [](auto& parcel) { return !parcel.events.empty(); });
        return std::exchange(parcels_, {});
    }

    void deliver() {
        for (const auto& parcel : collect()) {
            if (!parcel.events.empty())
                call_page(parcel.events, [this](GAsyncResult*) { call_answered(); });
            if (parcel.reply)
                parcel.reply();
        }
    }

    void call_answered() {
        std::lock_guard lock(mutex_);
        if (--calls_unanswered_ == 0 && !parcels_.empty())
            post([this] { deliver(); });
    }

    std::mutex mutex_;
    std::condition_variable collected_;
    std::vector<Parcel> parcels_;
    std::size_t events_waiting_ = 0;
    std::size_t calls_unanswered_ = 0;
};

Outbox outbox;

} // namespace

void send_event(std::string_view event, std::string_view payload) {
    outbox.add_event(event, payload);
}

void send_reply(std::function<void()> job) {
    outbox.add_reply(std::move(job));
}

} // namespace vesk_core::shell
