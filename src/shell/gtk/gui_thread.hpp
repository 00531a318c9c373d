// Work on the GUI thread, the only one that may touch GTK and WebKit, and C++ callbacks for its C interfaces.
#pragma once

#include "support/channel.hpp"
#include "support/glib.hpp"
#include "support/tasks.hpp"

namespace vesk_core::shell {

// Queues a job. Jobs run in order, and not at all once the application is closing.
void post(std::function<void()> job);

// Fires when the event loop ends.
std::stop_source& closing();

// How a job gives its result to the thread that waits for it, at once or from a later callback.
template <class T>
using Answer = std::function<void(Result<T>)>;

// Runs the job on the GUI thread and waits for its answer.
template <class T>
Result<T> ask_gui(const std::stop_token& stop, std::function<void(Answer<T>)> job) {
    auto answers = std::make_shared<Channel<Result<T>>>();
    std::stop_callback on_closing(closing().get_token(), [&] { answers->close(); });
    post([answers, stop, job = std::move(job)] {
        if (!stop.stop_requested())
            job([answers](Result<T> result) { answers->send(std::move(result)); });
    });
    if (auto answer = answers->receive(stop))
        return std::move(*answer);
    return stop.stop_requested() ? stopped() : fail("the application is closing");
}

// The handler is a lambda without captures, whose last parameter receives `data`.
template <class Handler>
void connect(void* instance, const char* signal, Handler handler, void* data = nullptr) {
    g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(+handler), data, nullptr, {});
}

// The last two arguments of an asynchronous GLib call: `..., on_done, then([](GAsyncResult*) { ... }))`.
void on_done(GObject* source, GAsyncResult* result, void* continuation);
void* then(std::function<void(GAsyncResult*)> continuation);

} // namespace vesk_core::shell
