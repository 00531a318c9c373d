/*
 * Passes C++ callables through GLib's untyped data pointers: each moves to the heap, and the
 * callback that receives it takes it back and frees it after its run.
 */
#include "shell/gtk/gui_thread.hpp"

namespace vesk_core::shell {
namespace {

using Job = std::function<void()>;
using Continuation = std::function<void(GAsyncResult*)>;

} // namespace

void post(Job job) {
    auto run = [](void* data) -> gboolean {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        // Checked when the job's turn comes, so jobs queued before the closing are dropped too.
        if (!closing().stop_requested())
            (*job)();
        return G_SOURCE_REMOVE;
    };
    // At the usual idle priority, jobs would wait behind GTK's redrawing.
    g_idle_add_full(G_PRIORITY_DEFAULT, run, std::make_unique<Job>(std::move(job)).release(), nullptr);
}

std::stop_source& closing() {
    static std::stop_source source;
    return source;
}

void on_done(GObject*, GAsyncResult* result, void* continuation) {
    std::unique_ptr<Continuation> owned(static_cast<Continuation*>(continuation));
    (*owned)(result);
}

void* then(Continuation continuation) {
    return std::make_unique<Continuation>(std::move(continuation)).release();
}

} // namespace vesk_core::shell
